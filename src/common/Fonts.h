#pragma once

namespace tavo {

// Where the Korean system families of the printed tables and windows are not
// installed, draws 굴림/돋움 with NanumBarunGothic and 바탕 with NanumMyeongjo.
// Needs a QGuiApplication.
void installKoreanFontSubstitutes();

} // namespace tavo
