#pragma once
// Puts the dictionary editor into the shell: the main frame's four openers
// (main thesaurus, any dictionary, the lexicon, a trait dictionary).
class CMainFrame;

void InstallDictionaryEditorWiring(CMainFrame* frame);
