/*
 * Cuts parts out of a roff manual page and renders them as plain text. Lines are split into a
 * request name and arguments first; escapes are resolved only when text is shown or compared,
 * because an escaped blank must not separate arguments. commandManual ties the pieces together:
 * manSection picks the lines, taggedItems and itemOptions find which options they describe, and
 * roffToText feeds lines one by one to a TextRenderer. That class keeps layout state between
 * lines, so lines must arrive in page order and result() comes last.
 */
#include "cli/ManPage.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <optional>

using namespace Qt::StringLiterals;

namespace tavo::cli {

namespace {

// The two-letter special characters the page may use.
QString specialCharacter(const QString& name)
{
    static const QHash<QString, QString> names = {
        {u"em"_s, u"—"_s}, {u"en"_s, u"–"_s}, {u"aq"_s, u"'"_s}, {u"dq"_s, u"\""_s},
        {u"bu"_s, u"•"_s}, {u"co"_s, u"©"_s}, {u"lq"_s, u"\""_s}, {u"rq"_s, u"\""_s},
    };
    // A name that is not in the table gives an empty string, so plainText drops the escape from
    // the output.
    return names.value(name);
}

// A line's escapes resolved: font changes dropped, "\-" a hyphen.
QString plainText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A backslash that ends the text has nothing to escape and is kept as it stands.
        if (c != u'\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar e = text[++i];
        switch (e.unicode()) {
        // The index stands on the "f" here, and the loop adds one more step after each case.
        // "\f(XX" therefore skips 3 and "\fB" skips 1, so "\fB\-\-db\fR" comes out as "--db".
        case 'f': // \fB, \f(XX, \f[NAME]
            if (i + 1 < text.size() && text[i + 1] == u'(') {
                i += 3;
            } else if (i + 1 < text.size() && text[i + 1] == u'[') {
                const qsizetype close = text.indexOf(u']', i + 1);
                // Without a closing bracket the rest of the text is taken as the font name and the
                // loop ends.
                i = close < 0 ? text.size() : close;
            } else {
                i += 1;
            }
            break;
        case '(':
            out += specialCharacter(text.mid(i + 1, 2));
            i += 2;
            break;
        case '-':
            out += u'-';
            break;
        case 'e':
        case '\\':
            out += u'\\';
            break;
        case ' ':
        case '~':
            out += u' ';
            break;
        case '&':
        case '|':
        case '^':
        case 'c':
            break;
        // An unknown escape loses its backslash and keeps the character after it.
        default:
            out += e;
        }
    }
    return out;
}

// The arguments of a request: separated by blanks, a quoted one may hold
// blanks ("" inside it is a quote), an escaped blank does not separate.
QStringList requestArguments(const QString& rest)
{
    QStringList args;
    QString current;
    // True once the current argument has begun, even if it is still empty. This keeps a quoted
    // empty argument, while a run of several blanks adds none.
    bool any = false;
    bool quoted = false;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar c = rest[i];
        // The escape is copied unresolved, backslash included, since plainText works on the
        // arguments later. Taking both characters at once also keeps an escaped blank or quote
        // from reaching the branches below.
        if (c == u'\\' && i + 1 < rest.size()) {
            current += c;
            current += rest[++i];
            any = true;
        } else if (quoted) {
            // Inside quotes, a doubled quote is one literal quote and a single one closes. The
            // argument "say ""hi""" with its outer quotes thus becomes say "hi". Closing does not
            // end the argument; only a blank or the end of the line does.
            if (c != u'"')
                current += c;
            else if (i + 1 < rest.size() && rest[i + 1] == u'"')
                current += rest[++i];
            else
                quoted = false;
        } else if (c == u' ' || c == u'\t') {
            if (any)
                args << current;
            current.clear();
            // A quote opens a quoted argument only at its start; further in it is an ordinary
            // character.
            any = false;
        } else if (c == u'"' && !any) {
            quoted = true;
            any = true;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        args << current;
    return args;
}

// One source line taken apart; the arguments still carry their escapes.
struct Request
{
    QString name; // empty for a text line
    QStringList args;
};

bool isComment(const QString& line)
{
    return line.startsWith(u".\\\""_s) || line.startsWith(u"'\\\""_s);
}

Request parseLine(const QString& line)
{
    // Both the dot and the apostrophe begin a request. Blanks between that character and the name
    // are trimmed away, so ".  SH X" reads as SH with the argument X.
    if (!line.startsWith(u'.') && !line.startsWith(u'\''))
        return {};
    const QString body = line.mid(1).trimmed();
    const qsizetype blank = body.indexOf(u' ');
    return {blank < 0 ? body : body.left(blank),
            blank < 0 ? QStringList() : requestArguments(body.mid(blank + 1))};
}

// The text a font request shows: ".B a b" with blanks between its
// arguments, the alternating ones (".BI a b") without.
std::optional<QString> fontRequestText(const Request& request)
{
    static const QSet<QString> single = {u"B"_s, u"I"_s, u"R"_s, u"SM"_s, u"SB"_s};
    static const QSet<QString> alternating = {u"BI"_s, u"BR"_s, u"IB"_s,
                                              u"IR"_s, u"RB"_s, u"RI"_s};
    // For the arguments "a" and "b", ".B" gives "a b" and ".BR" gives "ab". Without arguments the
    // result is an empty text, which differs from nullopt, the sign that this is no font request.
    if (single.contains(request.name))
        return plainText(request.args.join(u' '));
    if (alternating.contains(request.name))
        return plainText(request.args.join(QString()));
    return std::nullopt;
}

// Collects words in m_words until something ends the paragraph, then breaks them into finished
// lines in m_out. The margin is worked out only at that moment, from m_rs and m_inItem, so each
// request has to flush before it changes either of them; otherwise the pending paragraph would get
// the indentation of the text that follows it.
class TextRenderer
{
public:
    TextRenderer(int indent, int width) : m_base(indent), m_width(width) {}

    void line(const QString& line)
    {
        if (isComment(line))
            return;
        const Request request = parseLine(line);
        if (request.name.isEmpty()) {
            // An empty line separates paragraphs only while filling; between ".nf" and ".fi" it
            // goes through text() as a line of its own.
            if (line.trimmed().isEmpty() && m_fill)
                blank();
            else
                text(plainText(line));
            return;
        }
        if (const auto shown = fontRequestText(request)) {
            text(*shown);
            return;
        }
        const QString& name = request.name;
        if (name == u"PP"_s || name == u"LP"_s || name == u"P"_s) {
            blank();
            m_inItem = false;
        } else if (name == u"TP"_s) {
            blank();
            m_inItem = false;
            // The tag is not on this line, so the next text shown is marked to become it. A
            // request that shows no text leaves the mark standing.
            m_tagNext = true;
        } else if (name == u"IP"_s) {
            blank();
            // Here the tag is the request's own argument, not the next line. Without one, the text
            // after it is still indented as part of an item.
            if (!request.args.isEmpty())
                m_out << QString(m_base + m_rs, u' ') + plainText(request.args.first());
            m_inItem = true;
        } else if (name == u"br"_s) {
            flush();
        } else if (name == u"sp"_s) {
            blank();
        } else if (name == u"nf"_s) {
            flush();
            m_fill = false;
        } else if (name == u"fi"_s) {
            flush();
            m_fill = true;
        } else if (name == u"RS"_s) {
            flush();
            m_rs += 4;
        } else if (name == u"RE"_s) {
            flush();
            // A surplus ".RE" leaves the indentation at 0 instead of making it negative.
            m_rs = std::max(0, m_rs - 4);
        } else if (name == u"SH"_s || name == u"SS"_s) {
            blank();
            m_inItem = false;
            // Headings stand 4 columns left of the body, or at column 0 when the base indentation
            // is smaller than that.
            m_out << QString(std::max(0, m_base - 4), u' ') + plainText(request.args.join(u' '));
        }
        // Any other request (title, hyphenation, adjustment) shows nothing.
    }

    QString result()
    {
        // Words still pending become lines before the empty lines at both ends are removed. Text
        // that is not empty ends in one line break.
        flush();
        while (!m_out.isEmpty() && m_out.last().isEmpty())
            m_out.removeLast();
        while (!m_out.isEmpty() && m_out.first().isEmpty())
            m_out.removeFirst();
        return m_out.isEmpty() ? QString() : m_out.join(u'\n') + u'\n';
    }

private:
    int indent() const { return m_base + m_rs + (m_inItem ? 4 : 0); }

    void text(const QString& shown)
    {
        if (m_tagNext) {
            // The line after ".TP" is the item's tag, on a line of its own.
            flush();
            m_out << QString(m_base + m_rs, u' ') + shown.trimmed();
            m_tagNext = false;
            m_inItem = true;
        } else if (!m_fill) {
            m_out << QString(indent(), u' ') + shown;
        } else {
            m_words << shown.split(u' ', Qt::SkipEmptyParts);
        }
    }

    void flush()
    {
        const QString margin(indent(), u' ');
        QString current;
        for (const QString& word : std::as_const(m_words)) {
            // Counts margin, line, blank and next word. With a margin of 4 and a width of 78, a
            // line of 70 characters still takes a 3-letter word (4+70+1+3 = 78), but a 4-letter
            // one starts a new line. A word too long for the width is never split; it gets a line
            // to itself.
            if (!current.isEmpty() && margin.size() + current.size() + 1 + word.size() > m_width) {
                m_out << margin + current;
                current.clear();
            }
            current += (current.isEmpty() ? QString() : u" "_s) + word;
        }
        if (!current.isEmpty())
            m_out << margin + current;
        m_words.clear();
    }

    void blank()
    {
        flush();
        // Adds no empty line at the top or after another one, so requests that each ask for a gap
        // yield a single one.
        if (!m_out.isEmpty() && !m_out.last().isEmpty())
            m_out << QString();
    }

    int m_base;
    int m_width;
    int m_rs = 0;
    bool m_fill = true;
    bool m_inItem = false;
    bool m_tagNext = false;
    QStringList m_words;
    QStringList m_out;
};

// The option names ("db" for "--db PATH") in one line of the page.
QSet<QString> optionNames(const QString& line)
{
    static const QRegularExpression option(u"--([a-z][a-z-]*)"_s);
    const Request request = parseLine(line);
    // Escapes have to be resolved before the search, as the page may write the hyphens as
    // "\-\-db". A request that shows no text names no options.
    const QString shown = request.name.isEmpty() ? plainText(line)
                                                 : fontRequestText(request).value_or(QString());
    QSet<QString> names;
    for (auto it = option.globalMatch(shown); it.hasNext();)
        names.insert(it.next().captured(1));
    return names;
}

// The ".TP" items of a section, each from its ".TP" up to the next item,
// paragraph or heading.
QList<QStringList> taggedItems(const QStringList& lines)
{
    static const QSet<QString> ends = {u"TP"_s, u"PP"_s, u"LP"_s, u"P"_s, u"SS"_s, u"SH"_s};
    QList<QStringList> items;
    bool inside = false;
    for (const QString& line : lines) {
        const QString name = parseLine(line).name;
        // ".IP" is not among the ends, so a further paragraph begun with it stays in the item.
        // Lines before the first ".TP" belong to no item and are left out.
        if (ends.contains(name))
            inside = name == u"TP"_s;
        if (name == u"TP"_s)
            items.append(QStringList());
        // The ".TP" line itself is stored first, which puts the tag at index 1, where itemOptions
        // looks for it. An item has been appended by the time inside is true, so last() has
        // something to return.
        if (inside)
            items.last() << line;
    }
    return items;
}

// The options an item's tag (the line after its ".TP") names.
QSet<QString> itemOptions(const QStringList& item)
{
    return item.size() > 1 ? optionNames(item.at(1)) : QSet<QString>();
}

} // namespace

QString manPageSource()
{
    QFile file(u":/man/tavo-cli.1"_s);
    // If the resource cannot be opened the source is empty, and commandManual then finds no part
    // for any command.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QStringList manSection(const QString& roff, const QString& title, const QString& subsection)
{
    QStringList lines;
    bool inTitle = false;
    bool inSubsection = false;
    for (const QString& line : roff.split(u'\n')) {
        const Request request = parseLine(line);
        if (request.name == u"SH"_s) {
            // Joining the arguments makes a quoted title and the same words without quotes compare
            // equal.
            inTitle = plainText(request.args.join(u' ')) == title;
            inSubsection = false;
            continue;
        }
        if (!inTitle)
            continue;
        // Without a subsection the ".SS" lines are kept, so the renderer can show them as
        // headings; with one they only switch collecting on and off.
        if (subsection.isEmpty()) {
            lines << line;
        } else if (request.name == u"SS"_s) {
            inSubsection = plainText(request.args.join(u' ')) == subsection;
        } else if (inSubsection) {
            lines << line;
        }
    }
    return lines;
}

QString roffToText(const QStringList& lines, int indent, int width)
{
    TextRenderer renderer(indent, width);
    for (const QString& line : lines)
        renderer.line(line);
    return renderer.result();
}

QString commandManual(const QString& roff, const QString& command, const QStringList& options)
{
    const QStringList own = manSection(roff, u"COMMANDS"_s, command);
    if (own.isEmpty())
        return {};
    QString text = command + u'\n' + roffToText(own, 4);

    // The options that apply to every command are described once, under
    // OPTIONS; the command's part names them only.
    QSet<QString> described;
    for (const QStringList& item : taggedItems(own))
        described.unite(itemOptions(item));
    QSet<QString> wanted(options.begin(), options.end());
    // With the options db, facility and server, and a command part that describes facility, db and
    // server remain. Each OPTIONS entry whose tag names either one is added once, in page order.
    wanted.subtract(described);
    QStringList general;
    for (const QStringList& item : taggedItems(manSection(roff, u"OPTIONS"_s))) {
        if (itemOptions(item).intersects(wanted))
            general << item;
    }
    if (!general.isEmpty())
        text += u"\nOPTIONS\n"_s + roffToText(general, 4);
    return text;
}

} // namespace tavo::cli
