// Writes the document top bar's pictures ("editdoc.png", "archdoc.png",
// "notedoc.png", "pinoff.png", "pinon.png", "aidoc.png") into the given
// Dictionaries folder. They are drawn by the editor's own code.
#include "PictureTool.h"
#include "editor/TopBarIcons.h"

int main(int argc, char** argv)
{
    return pictool::Run(argc, argv, "make_editor_pictures", topbaricons::WriteAll);
}
