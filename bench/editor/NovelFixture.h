#pragma once
// What the editor benchmarks open: Jane Austen's six novels (the data of
// r-cran-janeaustenr, as the shipped assistant is built from them) laid out as
// a writer's manuscript, one paragraph a line, cut or repeated to a size; the
// shipped lexicon and the shipped style assistant, loaded once outside the
// timings (the program has them loaded when a manuscript opens); and the
// window thread's CPU clock, which other processes on the machine leave alone.
#include <cstdint>
#include <string>

#include <QString>

#include "navigation/ProjectHost.h"
#include "project/ProjectModel.h"

class CPosLexicon;
class CQuorvelWriterView;
class QsciScintillaBase;
class LiveCorpus;

namespace novel {

// The manuscript of `bytes` bytes (whole UTF-8 characters, ending in a paragraph).
const std::string& Manuscript(size_t bytes);
// The file of Manuscript(megabytes << 20) in a folder kept for the process.
QString ManuscriptFile(int megabytes);
// The novels' paragraphs joined with spaces into one paragraph of about
// `bytes`, with no line break (as text pasted from a page without them).
const std::string& OneParagraph(size_t bytes);
// The start of a word near `fraction` (0 to 1) of the text, at least 200
// bytes from either end.
int WordStartNear(const std::string& text, double fraction);
const CPosLexicon& ShippedLexicon();
const LiveCorpus& ShippedAssistant();
// Puts the shipped lexicon and assistant and an empty project under the editor.
void InstallLanguage();

// Runs the event loop until the text the view opened is in it: a long text
// comes in from a worker, which tells the window thread when it is done.
void WaitForText(CQuorvelWriterView& view);
// The length of the view's text in bytes.
long TextLength(CQuorvelWriterView& view);

// Writes the side file of the manuscript at path: highlight mode 2 with the
// spelling underline (the language must be installed).
void AskForStyleAndSpelling(const QString& path);
// Sets a bare editing component up as the floor beside the view: UTF-8, the
// view's font and size, word wrap on or off.
void SetUpBare(QsciScintillaBase& ctrl, bool wrap);

// CPU time of the calling thread.
double ThreadCpuMs();

struct BenchProjectHost : ProjectHost {
    ProjectModel project;
    ProjectModel* Project() override { return &project; }
    void BuildDocumentTagList(TraitsItemList&, bool, int64_t*) override {}
    uint32_t RandomLightColor() override { return 0xFFFFFF; }
};

} // namespace novel
