/*
 * Keeps a process-wide list of live holders and asks them whether a save target is theirs. Each
 * HeldFiles object puts its own address in the list when built and takes it out when destroyed,
 * both under one mutex, so no pointer there outlives its object. heldFileName walks the list under
 * that mutex until a holder's namer answers, and mayReplaceHeldFiles turns those answers into one
 * question. matchHeldFile stands apart: it compares two paths and uses no shared state.
 */
#include "platform/HeldFiles.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include <QDir>
#include <QFileInfo>

#include "platform/UiHooks.h"

namespace tw {
namespace {

// The mutex and the list are function-local statics, built at first use, so a holder constructed
// during static initialization still finds them.
std::mutex& registryMutex()
{
    static std::mutex m;
    return m;
}

std::vector<const HeldFiles*>& registry()
{
    static std::vector<const HeldFiles*> holders;
    return holders;
}

// A file's folder (its real path when it is there) and its name up to the
// last dot: a document and its side files share both.
struct NameKey {
    QString folder, base;
    bool operator==(const NameKey&) const = default;
};

NameKey nameKey(const QString& path)
{
    const QFileInfo info(path);
    const QFileInfo folder(info.absolutePath());
    // Empty when the folder does not exist; the cleaned absolute path then stands in for it.
    const QString real = folder.canonicalFilePath();
    const QString name = info.fileName();
    // "One.v2.txt" gives the base "One.v2"; a name without a dot is its own base.
    const qsizetype dot = name.lastIndexOf(u'.');
    return {real.isEmpty() ? QDir::cleanPath(folder.absoluteFilePath()) : real, dot < 0 ? name : name.left(dot)};
}

} // namespace

HeldFileMatch matchHeldFile(const QString& held, const QString& chosen)
{
    if (held.isEmpty() || chosen.isEmpty())
        return HeldFileMatch::None;
    // A save writes through a link to the file it names: that file is the target.
    const QFileInfo chosenInfo(chosen);
    // A dangling link has no canonical path and is compared under its own.
    const QString target = chosenInfo.isSymLink() && !chosenInfo.canonicalFilePath().isEmpty()
                               ? chosenInfo.canonicalFilePath()
                               : chosen;
    const NameKey a = nameKey(target), b = nameKey(held);
    if (a != b)
        return HeldFileMatch::None;
    // Folder and base already agree here, so only the ending can differ: "One.txt" held and
    // "One.bak" chosen give Beside.
    return QFileInfo(target).fileName() == QFileInfo(held).fileName() ? HeldFileMatch::Same : HeldFileMatch::Beside;
}

HeldFiles::HeldFiles(HeldFileNamer namer) : m_namer(std::move(namer))
{
    const std::lock_guard lock(registryMutex());
    registry().push_back(this);
}

HeldFiles::~HeldFiles()
{
    const std::lock_guard lock(registryMutex());
    auto& holders = registry();
    holders.erase(std::remove(holders.begin(), holders.end(), this), holders.end());
}

QString heldFileName(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    // Namers run with this mutex held, and it is not recursive: a namer must not build or destroy
    // a HeldFiles, nor call heldFileName.
    const std::lock_guard lock(registryMutex());
    for (const HeldFiles* holder : registry())
        if (QString name = holder->nameOf(path); !name.isEmpty())
            return name;
    return {};
}

bool mayReplaceHeldFiles(QWidget* parent, const QStringList& targets, const QString& caption)
{
    QStringList named;
    for (const QString& target : targets) {
        const QString name = heldFileName(target);
        // The three-argument arg() fills the places in one pass, so a "%1" inside a file name
        // stays text.
        if (!name.isEmpty())
            named << QStringLiteral("%1%2:\n%3").arg(name.left(1).toUpper(), name.mid(1), QDir::toNativeSeparators(target));
    }
    if (named.isEmpty())
        return true;
    const QString question =
        QStringLiteral("Saving there replaces what you keep in %1:\n\n%2\n\nWhat it holds now is lost. Replace it?")
            .arg(named.size() == 1 ? QStringLiteral("this file") : QStringLiteral("these files"),
                 named.join(QStringLiteral("\n\n")));
    // An answer other than Yes counts as a refusal.
    return ui::messageBox(parent, question, caption, ui::MB_YESNO | ui::MB_ICONWARNING | ui::MB_DEFBUTTON2) == ui::IDYES;
}

} // namespace tw
