// Writes the pictures that ship beside the program: "default.png" (the
// project tiles' thumbnail) and "newproject.png" (the new-project dialog)
// into the given Dictionaries folder. They are drawn by the program's own
// navigation pictures.
#include "PictureTool.h"
#include "navigation/NavigationPictures.h"

int main(int argc, char** argv)
{
    return pictool::Run(argc, argv, "make_pictures", [](const QString& folder, QString* failed) {
        return pictool::SavePictures(folder,
                                     {
                                         {"default.png", navpictures::DefaultProjectPicture()},
                                         {"newproject.png", navpictures::NewProjectPicture()},
                                     },
                                     failed);
    });
}
