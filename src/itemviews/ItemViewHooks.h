#pragma once
// The modal dialogs the item controls open, behind hooks that tests answer:
// the item dictionary editor a cloud opens on its add box or a double-click,
// the colour picker of palette clouds, and the user dictionary dialog a smart
// tag opens from the manuscript. With no hook the real dialog runs.
#include <functional>

#include "itemviews/TraitsCloud.h"

class QWidget;

namespace tw::itemviews {

struct UserDictionaryRequest {
    QString fileName;       // the smart tag's parameter
    QString selectedWord;   // the editor's selection
};
struct UserDictionaryResult {
    bool opened = false;    // false: "Error opening dictionary" was shown
    bool accepted = false;  // "Replace in Text"
    QString result;         // the word to put in place of the selection
};

struct Hooks {
    std::function<TraitsEditResult(QWidget* parent, const TraitsEditRequest&)> itemDictionaryEditor;
    std::function<bool(QWidget* parent, COLORREF& color)> pickColor;
    std::function<UserDictionaryResult(QWidget* parent, const UserDictionaryRequest&)> userDictionary;
};

// Installs hooks (empty members keep the real dialogs); returns the previous set.
Hooks setHooks(Hooks hooks);
const Hooks& hooks();

// Runs the "Keywords" dialog on the request (or the hook).
TraitsEditResult runItemDictionaryEditor(QWidget* parent, const TraitsEditRequest& request);
// Runs the colour wheel dialog starting at color; true and the colour when chosen.
bool pickColor(QWidget* parent, COLORREF& color);
// Opens the named dictionary ("Error opening dictionary" when it cannot be),
// runs the "User Dictionary" dialog on the selected word and returns its result.
UserDictionaryResult runUserDictionary(QWidget* parent, const UserDictionaryRequest& request);

} // namespace tw::itemviews
