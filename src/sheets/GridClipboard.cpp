#include "sheets/GridClipboard.h"

#include <QRandomGenerator>

namespace {

constexpr char kHeader[] = "TWGRID1 ";

struct State {
    uint64_t process;
    uint64_t copy = 0;
    State() : process(QRandomGenerator::system()->generate64() | 1) {}
};

State& state()
{
    static State s;
    return s;
}

bool parseHex(const QByteArray& field, uint64_t& out)
{
    if (field.isEmpty() || field.size() > 16)
        return false;
    bool ok = false;
    out = field.toULongLong(&ok, 16);
    return ok;
}

} // namespace

GridClipboard::Owner GridClipboard::NextCopy()
{
    ++state().copy;
    return Current();
}

GridClipboard::Owner GridClipboard::Current()
{
    return {state().process, state().copy};
}

QByteArray GridClipboard::Encode(const Owner& owner, const QString& text)
{
    QByteArray out(kHeader);
    out += QByteArray::number(qulonglong(owner.process), 16);
    out += ' ';
    out += QByteArray::number(qulonglong(owner.copy), 16);
    out += '\n';
    out += text.toUtf8();
    return out;
}

bool GridClipboard::Decode(const QByteArray& bytes, Owner& owner, QString& text)
{
    if (!bytes.startsWith(kHeader))
        return false;
    const qsizetype end = bytes.indexOf('\n');
    if (end < 0)
        return false;
    const QByteArray head = bytes.mid(qsizetype(sizeof kHeader) - 1, end - qsizetype(sizeof kHeader) + 1);
    const QList<QByteArray> parts = head.split(' ');
    if (parts.size() != 2)
        return false;
    Owner o;
    if (!parseHex(parts[0], o.process) || !parseHex(parts[1], o.copy))
        return false;
    owner = o;
    text = QString::fromUtf8(bytes.mid(end + 1));
    return true;
}

bool GridClipboard::IsCurrent(const QByteArray& bytes)
{
    Owner owner;
    QString text;
    return Decode(bytes, owner, text) && owner == Current() && owner.copy != 0;
}
