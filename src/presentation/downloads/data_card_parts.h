#pragma once

#include "presentation/downloads/data_state.h"

#include <QFont>
#include <QRgb>
#include <QString>

class QFrame;
class QLabel;
class QWidget;

namespace qm {

// The pieces the data screens' cards are made of, in the cards' own colours.
inline constexpr QRgb kDmAccent = 0xFFD946EF;
inline constexpr QRgb kDmOrange = 0xFFFF9800;
inline constexpr QRgb kDmGreen = 0xFF4CAF50;
inline constexpr QRgb kDmGreen400 = 0xFF66BB6A;
inline constexpr QRgb kDmAmber600 = 0xFFFFB300;
inline constexpr QRgb kDmRed400 = 0xFFEF5350;
inline constexpr QRgb kDmSlate800 = 0xFF1E293B;
inline constexpr QRgb kDmSlate700 = 0xFF334155;
inline constexpr QRgb kDmLightSlate = 0xFFCBD5E1;
inline constexpr QRgb kDmGrey = 0xFF94A3B8;
inline constexpr QRgb kDmLightOrange = 0xFFFFB74D;

// "rgba(r,g,b,a)" for a style sheet.
QString dmColor(QRgb rgb, double alpha = 1.0);
QLabel* dmText(const QString& text, int px, QRgb color, QFont::Weight weight = QFont::Normal, const QString& name = {});
QLabel* dmIcon(const QString& name, QRgb color, int size = 24);
// A card: a rounded frame whose layout is a QVBoxLayout.
QFrame* dmCard();
QWidget* dmSectionTitle(const QString& title);
// "Label ........ value".
QWidget* dmInfoRow(const QString& label, const QString& value, const QString& valueKey = {});
// The icon, title and line at the top of a card, with an optional widget at the end.
QWidget* dmHead(const QString& icon, const QString& title, const QString& line, QWidget* trailing = nullptr);
QLabel* dmChip(const QString& text, const QString& key);
QWidget* dmUpToDate(const QString& text, const QString& key);
// What the charts manifest shows, and what downloads and waits: a card is rebuilt when it changes.
QString dmManifestSignature(const DataState& s);
QString dmQueueSignature(const DataState& s);

} // namespace qm
