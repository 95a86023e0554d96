#pragma once
// What a dialog's own fields (line edits, check and radio buttons, lists,
// sliders, spin boxes, text boxes) held when it showed them, to tell whether
// the writer changed any since. Every dialog with fields the writer types in
// takes them once they show its values and, on Cancel, Escape and the close
// box (its reject()), asks through tw::ui::mayDropTypedText with Changed()
// before the values go: so the question reads, answers and defaults alike
// everywhere, the default and the focus on keeping them.
//
// A dialog that shows fields read from a file stores only the fields the
// writer changed since it took them (FieldChanged), each over what the file
// holds when it stores: what it showed in place of a file it could not read
// (the defaults) is a stand-in, never stored as the writer's.
#include <utility>
#include <vector>

#include <QVariant>

class QWidget;

namespace tw {

class DialogFields {
public:
    void Take(const QWidget& dialog);
    // Any field changed since Take (false before it).
    bool Changed(const QWidget& dialog) const;
    // This field changed since Take (true for one not taken then).
    bool FieldChanged(const QWidget* field) const;
    // A field that holds no value of the dialog's (a filter of a list) is not looked at.
    void Ignore(const QWidget* field) { m_Ignored.push_back(field); }

private:
    using Values = std::vector<std::pair<const QWidget*, QVariant>>;
    Values Read(const QWidget& dialog) const;
    std::vector<const QWidget*> m_Ignored;
    Values m_Values;
    bool m_bTaken = false;
};

} // namespace tw
