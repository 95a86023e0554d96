#pragma once
// Links read from a document's file (a planner item's target, a plot card's
// chip note): one rule decides what may be handed to the desktop opener. Only
// an http or https address with a host, or an existing document given by its
// absolute path: its name (and the name of what it links to) ends in a known
// document type (text, office file, book, picture, sound, film), it has no
// execute permission and its contents are no program. Every other name is
// refused: a launcher, installer, script or another client's connection file
// (".desktop", ".exe" under Wine, ".jnlp", ".rdp", ".ovpn" ...) never opens,
// known to this list or not.
// Any other scheme ("file:", "javascript:", "smb:") and relative paths are
// refused. Nothing is ever run. Window thread or any thread (no windows).
#include <QString>

class QWidget;

enum class LinkTargetKind { Web, Document, Refused };

// The kind of link; for Web and Document, *target is what the opener gets
// (the address, or the document's absolute path with links resolved).
LinkTargetKind ClassifyLinkTarget(const QString& link, QString* target = nullptr);

// Opens an allowed link through the platform opener; a refused one is named
// in a warning and nothing opens. True when the opener was asked.
bool OpenLinkFromFile(QWidget* parent, const QString& link);
