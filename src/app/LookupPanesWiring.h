#pragma once
// The look-up panes in the shell: the "Style Assistant" pane's panel and word
// board, the "Thesaurus" pane and the deep-dive synonym dialog.
// InstallLookupPanes() is called once at start, before the main frame is made.
#include <QString>

class CMainFrame;
class CPosLexicon;

void InstallLookupPanes();
// The assistant's deep dive on a text (the "S" button, the word board, the
// wordsheet): inserts the chosen word into the active view.
void ShowAssistantDeepDive(CMainFrame* frame, const QString& text);
// The frame's part-of-speech lexicon for the web look-ups (waits until it is
// loaded); null without a frame or when there is none.
const CPosLexicon* FrameLexicon(CMainFrame* frame);
