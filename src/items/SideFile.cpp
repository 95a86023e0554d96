#include "items/SideFile.h"

#include <exception>

#include <QDir>
#include <QFileInfo>

#include "items/DamagedFile.h"
#include "platform/FileIO.h"
#include "platform/UiHooks.h"

namespace tw {

SideFileRead readFileKeepingDamagedAside(const QString& path, qint64 maxBytes,
                                         const std::function<void(const std::string& bytes)>& parse,
                                         const std::function<QString(const QString& keptAs)>& damagedNotice,
                                         QWidget* parent)
{
    if (!QFileInfo(path).isFile())
        return SideFileRead::Absent;
    // One that is there and cannot be read holds the writer's words all the
    // same (the read claims it and says so): it is not "no file".
    std::string bytes;
    if (!readWholeFile(path, bytes, maxBytes, nullptr))
        return QFileInfo(path).isFile() ? SideFileRead::Unread : SideFileRead::Absent;
    try {
        parse(bytes);
        return SideFileRead::Whole;
    } catch (const std::exception&) {
    }
    const QString aside = KeepDamagedFileAside(path);
    ui::notice(parent, damagedNotice(aside), ui::MB_ICONWARNING);
    return aside.isEmpty() ? SideFileRead::Damaged : SideFileRead::MovedAside;
}

SideFileRead readSideFile(const QString& metaPath, qint64 maxBytes,
                          const std::function<void(const std::string& bytes)>& parse, const SideFileWords& words,
                          QWidget* parent)
{
    const auto notice = [&](const QString& aside) {
        QString text = QStringLiteral("The side file of %1 is damaged, so its %2 could not be read:\n%3\n\n")
                           .arg(words.document, words.lists, QDir::toNativeSeparators(metaPath));
        if (aside.isEmpty())
            text += QStringLiteral("It could not be moved aside either, so it is kept as it is: ") + words.saving;
        else
            text += QStringLiteral("It was kept as:\n%1").arg(QDir::toNativeSeparators(aside));
        return text;
    };
    return readFileKeepingDamagedAside(metaPath, maxBytes, parse, notice, parent);
}

} // namespace tw
