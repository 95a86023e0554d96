// Reads arbitrary bytes as a recovery copy and as a session record, once as
// they are and once sealed with their own hash, so that the reader behind the
// hash check sees every shape of body. Nothing may crash, and memory follows
// the bytes present.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <QCryptographicHash>

#include "FuzzSeeds.h"
#include "project/RecoveryCopy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string raw(reinterpret_cast<const char*>(data), size);
    std::string sealed = raw;
    const QByteArray hash = QCryptographicHash::hash(QByteArrayView(raw.data(), qsizetype(raw.size())),
                                                     QCryptographicHash::Sha256);
    sealed.append(hash.constData(), size_t(hash.size()));
    for (const std::string* bytes : {&raw, static_cast<const std::string*>(&sealed)}) {
        tw::recovery::Copy copy;
        if (tw::recovery::decodeCopy(*bytes, copy, nullptr)) {
            // What was read is written back the same way.
            tw::recovery::Copy again;
            if (!tw::recovery::decodeCopy(tw::recovery::encodeCopy(copy), again, nullptr))
                __builtin_trap();
        }
        tw::recovery::SessionState state;
        tw::recovery::decodeState(*bytes, state);
    }
    return 0;
}

// Recovery copies and a session record as the recovery round writes them.
std::vector<std::string> twFuzzSeeds()
{
    tw::recovery::Copy copy;
    copy.kind = 2;
    copy.title = QStringLiteral("Chapter 1");
    copy.documentPath = QStringLiteral("/home/writer/Mill/Texts/chapter1.txt");
    copy.projectPath = QStringLiteral("/home/writer/Mill/Mill.korrin");
    copy.savedAtMs = 1700000000000;
    copy.files = {{QStringLiteral(".txt"), "It was a dark night."}, {QStringLiteral(".meta"), std::string(12, '\0')}};
    tw::recovery::SessionState state;
    state.projectPath = copy.projectPath;
    state.documents = {{2, copy.documentPath}, {6, QStringLiteral("/home/writer/Mill/Characters/ada.chr")}};
    tw::recovery::Copy empty;
    return {tw::recovery::encodeCopy(copy), tw::recovery::encodeCopy(empty), tw::recovery::encodeState(state)};
}
