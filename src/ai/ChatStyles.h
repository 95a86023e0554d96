#pragma once
// The role tags and highlight words every text entry dialog of the AI side
// sets up in its editor, the same set the chat transcript uses.
namespace tw {

class TextRenderer;

enum ChatTag : unsigned char {
    kTagUser = 1, kTagAssistant = 2, kTagSystem = 3, kTagComment = 4, kTagRoleplay = 5,
};

// Character styles 1 "User:" ... 5 "Roleplay:" (role tags, white text),
// highlight styles 10 to 12 with the words "user", "user_tag", "narrator",
// "assistant", "assistant_tag", and "//" comments in highlight style 4.
void DefineChatRoleStyles(TextRenderer& renderer);

// The editor of a text entry dialog: 14-point fonts at the screen's
// resolution, the dark theme, whitespace shown and the role styles above.
void SetUpEntryEditor(TextRenderer& renderer, int dpiY);

} // namespace tw
