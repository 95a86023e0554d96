/*
 * Turns a chat template, the typed prompt and the manuscript's texts into the messages for the
 * model, and shapes the answer for its way back. ReadPanelTemplate sorts the template's blocks,
 * ExpandCommandInPrompt settles the chosen command, and PreparePanelRequest then fills the
 * placeholders and cuts texts to the token budget. PanelMessages lists what goes ahead of the
 * prompt. Nothing is kept between calls: the PanelRequest carries the results, and its
 * selectionAtRequest is what TextForEditor needs later to restore quotes.
 */
#include "ai/AiPanelPrompt.h"

#include <cstdlib>

#include "ai/AiGlobalTemplate.h"
#include "ai/ChatBlocks.h"
#include "ai/TextCell.h"

namespace tw {

namespace {

const QString kSel = QStringLiteral("<selected_text>");
const QString kFull = QStringLiteral("<full_text>");
const QString kPrev = QStringLiteral("<previous_text>");
const QString kFullPrev = QStringLiteral("<full_previous_text>");
constexpr int kPreviousTokens = 1024;

int estimate(const QString& s)
{
    // The clamp comes before the narrowing, so a huge estimate cannot turn negative and look like
    // free budget.
    return int(std::min<uint64_t>(EstimateTokens(s), INT32_MAX));
}

QString unixBreaks(QString s)
{
    return s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString contextNotice(const QString& what, int contextLength)
{
    return what + QStringLiteral(" was truncated to fit context length of %1 tokens.\n").arg(contextLength);
}

void writeError(std::vector<OutputWrite>& w, const QString& text)
{
    w.push_back({text, 10});
    w.push_back({QStringLiteral("\n"), 0});
}

// The example texts: the selection whole, the first editor placeholder filled
// without regard to the budget. False when a selection is needed and missing.
bool substituteSelection(QString& text, const EditorTexts& editor, std::vector<OutputWrite>& w)
{
    // A text without the placeholder succeeds at once, so a template that uses no selection works
    // with nothing selected.
    if (!text.contains(kSel))
        return true;
    const QString sel = unixBreaks(editor.selection ? editor.selection() : QString());
    if (sel.isEmpty()) {
        writeError(w, QStringLiteral("The template expects to have selection. Please select some text first."));
        return false;
    }
    text.replace(kSel, sel);
    return true;
}

int substituteEditorText(QString& text, const EditorTexts& editor)
{
    // Calling an empty std::function throws, so an unset callback counts as an empty text.
    auto get = [](const std::function<QString()>& f) { return unixBreaks(f ? f() : QString()); };
    // The order of these tests decides, not the place in the text: with both <full_text> and
    // <previous_text> present, the first is filled and the other stays as written. The leading "<"
    // keeps kPrev from matching inside kFullPrev.
    if (text.contains(kFull)) {
        text.replace(kFull, get(editor.fullText));
    } else if (text.contains(kFullPrev)) {
        text.replace(kFullPrev, get(editor.textBefore));
    } else if (text.contains(kPrev)) {
        QString t = get(editor.textBefore);
        if (estimate(t) > kPreviousTokens)
            t = KeepLastTokens(t, kPreviousTokens);
        text.replace(kPrev, t);
    }
    return estimate(text);
}

// Straight and curly quotes, single and double, count alike, so an answer in straight quotes is
// not wrapped again in curly ones.
bool isQuote(QChar c)
{
    switch (c.unicode()) {
    case 0x22: case 0x27: case 0x2018: case 0x2019: case 0x201C: case 0x201D:
        return true;
    default:
        return false;
    }
}

} // namespace

QString KeepLastTokens(const QString& text, int count)
{
    // The loop raises seen to 1 before it compares, so a count of 0 would find no match there and
    // give the whole text.
    if (count == 0)
        return {};
    if (count < 0)
        return text;
    // From the end: the text starts where the count-th token from the end
    // begins (the start of a run of letters and digits, or any other
    // character that is not white space). Only the kept part is walked.
    const auto isToken = [](char16_t c) { return !isSpaceCode(c); };
    uint64_t seen = 0;
    for (qsizetype i = text.size(); i-- > 0;) {
        const char16_t c = text.at(i).unicode();
        if (!isToken(c))
            continue;
        // Walking backwards, a run of letters is counted at its first character, once. For "one
        // two, three" and a count of 2, "three" is the first token and "," the second, which gives
        // ", three".
        const bool starts = !isAlnumCode(c) || i == 0 || !isAlnumCode(text.at(i - 1).unicode());
        if (starts && ++seen == uint64_t(count))
            return i == 0 ? text : text.mid(i);
    }
    return text;
}

QStringList SplitCommaList(const QString& text)
{
    QStringList out;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const QString t = piece.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

QString ExtractBetween(const QString& text, const QString& open, const QString& close)
{
    // The closing marker is searched for after the opening one, so a stray one before it does no
    // harm. A missing marker gives "", the same as empty content.
    const qsizetype a = text.indexOf(open);
    if (a < 0)
        return {};
    const qsizetype from = a + open.size();
    const qsizetype b = text.indexOf(close, from);
    if (b < 0)
        return {};
    return text.mid(from, b - from);
}

PanelTemplate ReadPanelTemplate(const AiGlobalTemplate& tpl)
{
    PanelTemplate t;
    // The flags add up over the user, assistant and system blocks, including those whose text a
    // later block of the same tag replaces.
    auto light = [&t](const QString& text) {
        t.usesSelection = t.usesSelection || text.contains(kSel);
        t.usesFullText = t.usesFullText || text.contains(kFull);
        t.usesPreviousText = t.usesPreviousText || text.contains(kPrev) || text.contains(kFullPrev);
    };
    for (size_t i = 0; i < tpl.blocks.size(); ++i) {
        const AiTemplateBlock& b = tpl.blocks[i];
        switch (b.tag) {
        case kTagUser:
            light(b.text);
            t.userPrompt = b.text;
            // Any block after this one makes it a candidate for the example. With User A,
            // Assistant, User B, A becomes the example and B, the last block, the prompt.
            if (i + 1 < tpl.blocks.size())
                t.exampleUserText = b.text;
            break;
        case kTagAssistant:
            light(b.text);
            t.assistantText = b.text;
            break;
        case kTagSystem:
            light(b.text);
            t.systemText = b.text;
            break;
        case kTagComment: {
            const QString info = ExtractBetween(b.text, QStringLiteral("<info>"), QStringLiteral("</info>"));
            // A comment without the markers leaves what an earlier comment gave.
            if (!info.isEmpty())
                t.info = info;
            const QString commands =
                ExtractBetween(b.text, QStringLiteral("<commands>"), QStringLiteral("</commands>"));
            if (!commands.isEmpty())
                t.commands = SplitCommaList(commands);
            break;
        }
        default:
            break;
        }
    }
    // With User A followed by a comment alone, A was taken as both example and prompt; clearing it
    // here keeps it from being sent twice.
    if (t.exampleUserText == t.userPrompt)
        t.exampleUserText.clear();
    return t;
}

QString ExpandCommandInPrompt(const QString& prompt, const QString& choice, QString& chosen)
{
    QString p = prompt;
    if (choice.isEmpty())
        return p;
    if (choice == QStringLiteral("<default>")) {
        // The blank goes with the placeholder, so "Rewrite {command} this" becomes "Rewrite this".
        // A "{command}" with no blank before it stays.
        p.remove(QStringLiteral(" {command}"));
        chosen.clear();
    } else {
        p.replace(QStringLiteral("{command}"), choice);
        chosen = choice;
    }
    return p;
}

QString PromptFrame(const QString& cur, const QString& expanded)
{
    // An empty expanded is contained in every string, and replacing it would scatter the marker
    // through the whole text.
    if (cur == expanded || expanded.isEmpty() || !cur.contains(expanded))
        return {};
    return QString(cur).replace(expanded, QStringLiteral("<PLACEHOLDER>"));
}

// Takes chosen as ExpandCommandInPrompt leaves it, where "" stands for the default choice.
QString PutCommand(const QString& text, const QString& chosen)
{
    QString t = text;
    if (!chosen.isEmpty())
        return t.replace(QStringLiteral("{command}"), chosen);
    return t.remove(QStringLiteral(" {command}"));
}

int PanelBudget(int contextLength)
{
    // The factor is 1/1.08, so the 8 % is measured on the budget. A context of 4096 gives 3792.59,
    // cut to 3792.
    return int(double(contextLength) * 0.9259259259259258);
}

// Counts the fixed parts first (examples, system text, bare prompt), shortens the examples if
// these alone exceed the budget, then gives the rest to the selection and after it to the
// manuscript text. An early return leaves ok false and prompt empty, with the reason in writes.
PanelRequest PreparePanelRequest(const PanelRequestInput& in, const EditorTexts& editor)
{
    PanelRequest r;
    std::vector<OutputWrite>& w = r.writes;
    QString prompt = in.prompt;
    if (prompt.isEmpty()) {
        writeError(w, QStringLiteral("No prompt text provided."));
        return r;
    }
    const int budget = PanelBudget(in.contextLength);
    int tokU = 0, tokA = 0;
    if (!in.exampleUserText.isEmpty()) {
        // The command goes in before the manuscript's texts, so a "{command}" that stands in the
        // manuscript itself is left alone.
        r.exampleUserText = PutCommand(in.exampleUserText, in.chosenCommand);
        if (!substituteSelection(r.exampleUserText, editor, w))
            return r;
        tokU = substituteEditorText(r.exampleUserText, editor);
    }
    if (!in.assistantText.isEmpty()) {
        r.assistantText = PutCommand(in.assistantText, in.chosenCommand);
        if (!substituteSelection(r.assistantText, editor, w))
            return r;
        tokA = substituteEditorText(r.assistantText, editor);
        // Gives the assistant text a user message to answer, so the two roles still alternate.
        if (r.exampleUserText.isEmpty())
            r.exampleUserText = QStringLiteral("What's the story so far?");
    }
    const int tokS = estimate(in.systemText);
    QString bare = prompt;
    // The placeholders are taken out of the count because the texts that replace them are measured
    // against rest below.
    for (const QString& p : {kSel, kFull, kPrev, kFullPrev})
        bare.remove(p);
    const int tokP = estimate(bare);
    int rest = budget - tokP - tokS - tokA - tokU;
    if (rest < 0 && (tokA > 0 || tokU > 0)) {
        bool fits = false;
        // The longer example is cut first. With a budget of 3792, tokP 50, tokS 200, tokA 3000 and
        // tokU 700, rest is -158, so the assistant text keeps its last 2842 tokens. The result is
        // estimated anew, and the user text is cut too if that was not enough.
        if (tokA > tokU) {
            r.assistantText = KeepLastTokens(r.assistantText, tokA - std::abs(rest));
            tokA = estimate(r.assistantText);
            w.push_back({QStringLiteral("Assistant text was truncated to fit context length of %1 tokens.\n")
                             .arg(in.contextLength), 11});
            rest = budget - tokP - tokS - tokA - tokU;
            fits = rest >= 0;
        }
        if (!fits && tokU > 0) {
            r.exampleUserText = KeepLastTokens(r.exampleUserText, tokU - std::abs(rest));
            tokU = estimate(r.exampleUserText);
            w.push_back({QStringLiteral("User text was truncated to fit context length of %1 tokens.\n")
                             .arg(in.contextLength), 11});
            rest = budget - tokP - tokS - tokA - tokU;
        }
    }
    auto fitText = [&](QString t, bool notice) {
        const int z = estimate(t);
        // Texts of up to 100 tokens are left whole even when they exceed the rest. The test for a
        // positive rest matters because KeepLastTokens gives "" for 0 and the whole text for a
        // negative count.
        if (rest < z && rest > 0 && z > 100) {
            t = KeepLastTokens(t, rest);
            if (notice)
                w.push_back({contextNotice(QStringLiteral("Text"), in.contextLength), 11});
        }
        return t;
    };
    if (prompt.contains(kSel)) {
        QString sel = unixBreaks(editor.selection ? editor.selection() : QString());
        // Saved before the cut below, which drops the start of the text and with it an opening
        // quote that TextForEditor looks for.
        r.selectionAtRequest = sel;
        if (sel.isEmpty()) {
            writeError(w, QStringLiteral("No text selected in editor. Please select some text first."));
            return r;
        }
        sel = fitText(sel, true);
        prompt.replace(kSel, sel);
        // The prompt now holds the selection, so the text filled next gets what the selection
        // left. fitText sees the new value because it captures rest by reference.
        rest = budget - estimate(prompt) - tokS - tokA - tokU;
    }
    auto get = [](const std::function<QString()>& f) { return unixBreaks(f ? f() : QString()); };
    if (prompt.contains(kFull)) {
        prompt.replace(kFull, fitText(get(editor.fullText), true));
    } else if (prompt.contains(kFullPrev)) {
        prompt.replace(kFullPrev, fitText(get(editor.textBefore), true));
    } else if (prompt.contains(kPrev)) {
        QString t = get(editor.textBefore);
        // The smaller limit wins: a rest of 600 keeps 600 tokens, a rest of 3000 keeps 1024. This
        // cut writes no notice.
        const int m = std::min(rest, kPreviousTokens);
        const int z = estimate(t);
        if (m < z && rest > 0 && z > 100)
            t = KeepLastTokens(t, m);
        prompt.replace(kPrev, t);
    }
    r.prompt = prompt;
    r.ok = true;
    return r;
}

std::vector<PanelMessage> PanelMessages(const QString& systemText, const PanelRequest& request, bool continuing,
                                        const QString& lastSentPrompt, const QString& previousOutput)
{
    std::vector<PanelMessage> m;
    if (!systemText.isEmpty())
        m.push_back({PanelMessage::System, systemText});
    if (!request.exampleUserText.isEmpty())
        m.push_back({PanelMessage::User, request.exampleUserText});
    if (!request.assistantText.isEmpty())
        m.push_back({PanelMessage::Assistant, request.assistantText});
    // The last prompt and its output go in as a pair; without an output the prompt is left out
    // too, so no user message stands unanswered.
    if (continuing && !previousOutput.isEmpty()) {
        m.push_back({PanelMessage::User, lastSentPrompt});
        m.push_back({PanelMessage::Assistant, previousOutput});
    }
    return m;
}

bool IsEventErrorText(const QString& text)
{
    QString t = text;
    // Line breaks and tabs go wherever they stand, blanks just at the ends.
    t.remove(QLatin1Char('\n')).remove(QLatin1Char('\r')).remove(QLatin1Char('\t'));
    return t.trimmed() == QStringLiteral("event: error");
}

QString ContextHint(int contextLength)
{
    return QStringLiteral("This error is likely due the maximum context length in CTX (") +
           QStringLiteral("%1 tokens").arg(contextLength) +
           QStringLiteral(") exceeding the context length settings (or model context capability) on the server. "
                          "Check the server context length settings or the model context capability.");
}

QString TextForEditor(const QString& answer, QString& selectionAtRequest)
{
    QString text = answer;
    // Existing "\r\n" is reduced to "\n" first; otherwise it would grow to "\r\r\n".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    if (selectionAtRequest.isEmpty() || text.isEmpty())
        return text;
    selectionAtRequest = selectionAtRequest.trimmed();
    if (selectionAtRequest.isEmpty())
        return text;
    // Each end is judged alone. A selection “Hello” with the answer Hi gives “Hi”, while a
    // selection with a quote just at its start adds one just there. Both strings are known to be
    // non-empty here, as front and back require.
    const QChar first = selectionAtRequest.front();
    const QChar last = selectionAtRequest.back();
    if (isQuote(first) && !isQuote(text.front()))
        text.prepend(first);
    if (isQuote(last) && !isQuote(text.back()))
        text.append(last);
    return text;
}

} // namespace tw
