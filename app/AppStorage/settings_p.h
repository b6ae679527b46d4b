#pragma once

// What the parts of Settings share, and nobody else: the logging category
// and the keys of a reader's settings, which the reader presets name too.
// Takes: nothing. Gives: lcSettings and the keys of ReaderSettingKeys.

#include <QtCore/QLoggingCategory>
#include <QtCore/QString>

Q_DECLARE_LOGGING_CATEGORY(lcSettings)

namespace ReaderSettingKeys {

inline const QString Scale = QStringLiteral("scale");
inline const QString ScaleMode = QStringLiteral("scale_mode");
inline const QString ScrollingView = QStringLiteral("scrolling_view");
inline const QString Spreads = QStringLiteral("spreads");
inline const QString TwoColumns = QStringLiteral("two_columns");
inline const QString ColorScheme = QStringLiteral("color_scheme");
inline const QString CustomColors = QStringLiteral("custom_colors");
inline const QString AutoTurnPages = QStringLiteral("auto_turn_pages");
inline const QString PageAnimation = QStringLiteral("page_animation");
inline const QString FontFamily = QStringLiteral("font_family");
inline const QString LineHeight = QStringLiteral("line_height");
inline const QString TextAlignment = QStringLiteral("text_alignment");
inline const QString HorizontalMargin = QStringLiteral("horizontal_margin");
inline const QString ParagraphSpacing = QStringLiteral("paragraph_spacing");
inline const QString Hyphenation = QStringLiteral("hyphenation");
inline const QString DisableStyles = QStringLiteral("disable_styles");
inline const QString Preset = QStringLiteral("preset");

} // namespace ReaderSettingKeys
