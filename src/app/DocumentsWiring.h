#pragma once
// Puts the image boards and the character and place sheets into the shell:
// their views for kinds 3, 6 and 12, and the text blocks of character and
// place files for the assistant's context.
class CMainFrame;

void InstallDocumentsWiring(CMainFrame* frame);
