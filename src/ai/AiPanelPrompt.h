#pragma once
// The AI assistant pane's prompt work without its windows: reading a global
// template into a system text, examples, a prompt and command choices; putting
// the chosen command in; filling the placeholders from the manuscript within
// the context budget; and shaping an answer to go back into the manuscript.
// Window thread; the editor texts come in through callbacks.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "ai/ChatPrompt.h"   // WideToUtf8, Utf8ToWide: the pair the chat uses

namespace tw {

struct AiGlobalTemplate;

// The last tokens of the text (runs of letters and digits, and every other
// character that is not white space, count one each), starting at a token.
// A count of 0 gives "", a negative count or one of at least the text's
// tokens the whole text.
QString KeepLastTokens(const QString& text, int count);
// The pieces between commas, trimmed, empty ones left out.
QStringList SplitCommaList(const QString& text);
// The text between the first opening marker and the first closing one after it.
QString ExtractBetween(const QString& text, const QString& open, const QString& close);

// A template as the pane uses it.
struct PanelTemplate {
    QString systemText;
    QString userPrompt;        // the last "User:" block: the prompt with placeholders
    QString exampleUserText;   // an earlier "User:" block, "" when it is the prompt
    QString assistantText;
    QString info;              // from "<info>...</info>" in a comment
    QStringList commands;      // from "<commands>...</commands>" in a comment
    bool usesSelection = false, usesFullText = false, usesPreviousText = false;
};
PanelTemplate ReadPanelTemplate(const AiGlobalTemplate& tpl);

// Puts the choice into "{command}"; "<default>" removes " {command}" and leaves
// chosen empty. An empty choice leaves chosen as it was.
QString ExpandCommandInPrompt(const QString& prompt, const QString& choice, QString& chosen);
// Text the user typed around the expanded prompt: cur with the prompt replaced
// by "<PLACEHOLDER>", or "" when cur does not hold it (or is it).
QString PromptFrame(const QString& cur, const QString& expanded);
// The command put into an example text (chosen "": " {command}" removed).
QString PutCommand(const QString& text, const QString& chosen);

// One piece the request writes into the output box (style 0, 10 error, 11 notice).
struct OutputWrite {
    QString text;
    uint8_t style = 0;
    friend bool operator==(const OutputWrite&, const OutputWrite&) = default;
};

// The active manuscript view's texts ("" when there is none).
struct EditorTexts {
    std::function<QString()> selection;
    std::function<QString()> fullText;
    std::function<QString()> textBefore;   // before the selection
};

struct PanelRequestInput {
    QString prompt;                // the command box's text
    QString systemText, exampleUserText, assistantText;
    QString chosenCommand;
    int contextLength = 4096;
};

struct PanelRequest {
    bool ok = false;               // false: the writes say why, nothing is sent
    std::vector<OutputWrite> writes;
    QString prompt;                // placeholders filled
    QString exampleUserText;       // as sent
    QString assistantText;
    QString selectionAtRequest;
};

// The budget in tokens for a context length (the context less its 8 %).
int PanelBudget(int contextLength);
// Fills placeholders and fits the texts into the budget. An empty prompt, or a
// placeholder for the selection with nothing selected, is refused.
PanelRequest PreparePanelRequest(const PanelRequestInput& in, const EditorTexts& editor);

// A message of the request, in order.
struct PanelMessage {
    enum Role { System, User, Assistant } role;
    QString text;
    friend bool operator==(const PanelMessage&, const PanelMessage&) = default;
};
// The template's messages, then (continuing) the last prompt and the previous
// output; the prompt itself goes with the request.
std::vector<PanelMessage> PanelMessages(const QString& systemText, const PanelRequest& request,
                                        bool continuing, const QString& lastSentPrompt,
                                        const QString& previousOutput);

// An error text that is only "event: error" (line breaks, tabs and blanks aside).
bool IsEventErrorText(const QString& text);
QString ContextHint(int contextLength);

// The answer shaped for the manuscript: "\r\n" line breaks, and the quotes
// around the selection that was sent put around it where it has none. The
// selection is trimmed in place.
QString TextForEditor(const QString& answer, QString& selectionAtRequest);

} // namespace tw
