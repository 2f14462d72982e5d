#pragma once

namespace tavo {

// Where the Korean system families of the printed tables and windows are not
// installed, draws 굴림/돋움 with NanumBarunGothic and 바탕 with NanumMyeongjo.
// Needs a QGuiApplication.
void installKoreanFontSubstitutes();

// Loads the font database on a worker thread and returns at once: the first
// text a window measures waits for it, so building the window meanwhile
// overlaps the two. Needs a QGuiApplication, which waits for the worker when
// it ends.
void loadFontsInBackground();

} // namespace tavo
