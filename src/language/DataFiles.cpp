#include "language/DataFiles.h"

#include <QCoreApplication>
#include <QThread>

#include "core/RandMT.h"
#include "core/UserDiffData.h"
#include "language/WordList.h"
#include "platform/UiHooks.h"

namespace lang {

QString FindDictionaryFile(const QString& name)
{
    return CUserDiffData(QStringLiteral("Tamblewick"), QStringLiteral("Dictionaries")).FindDataFile(name);
}

QString UserDictionaryPath(const QString& name)
{
    return CUserDiffData(QStringLiteral("Tamblewick"), QStringLiteral("Dictionaries")).GetUserFilePath(name);
}

void ReportError(const QString& text)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        tw::ui::messageBox(text, tw::ui::MB_OK);
        return;
    }
    QMetaObject::invokeMethod(app, [text] { tw::ui::messageBox(text, tw::ui::MB_OK); }, Qt::QueuedConnection);
}

uint32_t NextProgramRandom() { return CRandMT::NextUInt32(); }

} // namespace lang
