#include "ai/AiDialogHook.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace tw {
namespace {

AiDialogHook& hook()
{
    static AiDialogHook h;
    return h;
}

} // namespace

AiDialogHook setAiDialogHook(AiDialogHook h)
{
    std::swap(hook(), h);
    return h;
}

int runAiDialog(QDialog& dialog)
{
    if (hook())
        return hook()(dialog);
    return dialog.exec();
}

std::vector<QVariant> DialogFields::Values(const QWidget& dialog) const
{
    std::vector<QVariant> values;
    for (const QWidget* w : dialog.findChildren<QWidget*>()) {
        if (std::find(m_Ignored.begin(), m_Ignored.end(), w) != m_Ignored.end())
            continue;
        if (auto* e = qobject_cast<const QLineEdit*>(w))
            values.emplace_back(e->text());
        else if (auto* b = qobject_cast<const QAbstractButton*>(w); b && b->isCheckable())
            values.emplace_back(b->isChecked());
        else if (auto* c = qobject_cast<const QComboBox*>(w))
            values.emplace_back(c->isEditable() ? QVariant(c->currentText()) : QVariant(c->currentIndex()));
        else if (auto* s = qobject_cast<const QAbstractSlider*>(w))
            values.emplace_back(s->value());
        else if (auto* p = qobject_cast<const QAbstractSpinBox*>(w))
            values.emplace_back(p->text());
        else if (auto* t = qobject_cast<const QPlainTextEdit*>(w))
            values.emplace_back(t->toPlainText());
        else if (auto* r = qobject_cast<const QTextEdit*>(w))
            values.emplace_back(r->toPlainText());
    }
    return values;
}

void DialogFields::Take(const QWidget& dialog)
{
    m_Values = Values(dialog);
    m_bTaken = true;
}

bool DialogFields::Changed(const QWidget& dialog) const
{
    return m_bTaken && Values(dialog) != m_Values;
}

} // namespace tw
