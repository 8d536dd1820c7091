// Qt's own texts in the programs' language: the standard buttons of Qt's message boxes and the
// file and folder dialogs say 确定, 取消, 是 and 否 as every other text of the lobby and the
// updater is Chinese, whatever the user's locale. Qt main thread, once the application object
// exists.
#pragma once

// Installs Qt's Simplified Chinese translation (qtbase_zh_CN of Qt's translations folder, from
// Debian's qt6-translations-l10n) into the application; a second call does nothing. False, and
// a log line, when there is no application or the translation is not installed: Qt then keeps
// its English texts.
bool LoadQtChineseTranslation();
