#pragma once
// The private clipboard format of copied cells ("KORRIN_GRID"). Cells travel
// through the process-wide copy buffer (CGridData::CopyBuffer); the clipboard
// carries the copied range as text together with the owner of the copy (this
// process and the number of the copy), so that a paste takes the buffered
// cells only when the clipboard still holds this process's last copy. What
// another instance or program put there pastes as text. No windows.
#include <cstdint>

#include <QByteArray>
#include <QString>

class GridClipboard {
public:
    static constexpr const char* kMimeType = "KORRIN_GRID";

    struct Owner {
        uint64_t process = 0;
        uint64_t copy = 0;
        friend bool operator==(const Owner&, const Owner&) = default;
    };

    // The owner of the next copy (the copy number advances) and of the last one.
    static Owner NextCopy();
    static Owner Current();

    // The format's bytes: a header line naming the owner, then the text in UTF-8.
    static QByteArray Encode(const Owner& owner, const QString& text);
    // False for bytes that are not in this form (from another program).
    static bool Decode(const QByteArray& bytes, Owner& owner, QString& text);
    // Whether bytes found on the clipboard are this process's last copy.
    static bool IsCurrent(const QByteArray& bytes);
};
