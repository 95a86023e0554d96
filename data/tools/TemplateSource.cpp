/*
 * Splits a UTF-8 text into templates made of tagged blocks, one line at a time.
 * parseTemplateSource keeps a pointer to the template being filled and sorts each line as a
 * heading, a tag label or body text, with tagOf recognising the labels. finish closes a template
 * when the next heading or the end of the input comes, trimming its blocks and deriving the 8-bit
 * group and description. On failure, out may still hold the templates read so far.
 */
#include "TemplateSource.h"

#include <QString>
#include <QStringList>

#include "platform/CodePage.h"

namespace twdata {

namespace {

int tagOf(const QString& line)
{
    static const struct { const char* label; int tag; } kTags[] = {
        {"User:", tw::kTagUser}, {"Assistant:", tw::kTagAssistant}, {"System:", tw::kTagSystem},
        {"Comment:", tw::kTagComment}, {"Description:", tw::kTagDescription}, {"Group:", tw::kTagGroup},
    };
    // The whole line must equal the label, so "User: hello" is ordinary body text.
    for (const auto& t : kTags)
        if (line == QLatin1String(t.label))
            return t.tag;
    return -1;
}

std::string field8(QString text)
{
    text.remove(QLatin1Char('\n')).remove(QLatin1Char('\r')).remove(QLatin1Char('\t'));
    return tw::cp::toCp1252(text.trimmed());
}

bool finish(tw::AiGlobalTemplate& t, std::string* error)
{
    bool user = false;
    for (tw::AiTemplateBlock& b : t.blocks) {
        // Each body line was stored with a newline, so this drops the last one along with blank
        // lines at the block's end.
        while (b.text.endsWith(QLatin1Char('\n')))
            b.text.chop(1);
        if (b.tag == tw::kTagGroup)
            t.group = field8(b.text);
        else if (b.tag == tw::kTagDescription)
            t.description = field8(b.text);
        user = user || b.tag == tw::kTagUser;
    }
    if (!user && error)
        *error = "template \"" + t.name + "\" has no User: block";
    return user;
}

} // namespace

bool parseTemplateSource(std::string_view utf8, std::vector<tw::AiGlobalTemplate>& out, std::string* error)
{
    out.clear();
    const QStringList lines = QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).split(QLatin1Char('\n'));
    tw::AiGlobalTemplate* current = nullptr;
    int lineNo = 0;
    for (QString line : lines) {
        ++lineNo;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QStringLiteral("=== "))) {
            // This must run before the push_back below, which may move the vector's elements and
            // leave current dangling.
            if (current && !finish(*current, error))
                return false;
            const QString name = line.mid(4).trimmed();
            if (name.isEmpty()) {
                if (error)
                    *error = "line " + std::to_string(lineNo) + ": a template without a name";
                return false;
            }
            out.push_back({tw::cp::toCp1252(name), {}, {}, {}});
            current = &out.back();
            continue;
        }
        if (!current) {
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            if (error)
                *error = "line " + std::to_string(lineNo) + ": text before the first template";
            return false;
        }
        if (const int tag = tagOf(line); tag >= 0) {
            current->blocks.push_back({uint8_t(tag), QString()});
            continue;
        }
        if (current->blocks.empty()) {
            if (line.isEmpty())
                continue;
            if (error)
                *error = "line " + std::to_string(lineNo) + ": text outside a block";
            return false;
        }
        // Blank lines are kept here, and so are "#" lines, which are notes only before the first
        // template.
        current->blocks.back().text += line + QLatin1Char('\n');
    }
    if (!current) {
        if (error)
            *error = "no template";
        return false;
    }
    return finish(*current, error);
}

} // namespace twdata
