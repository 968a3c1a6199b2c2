#pragma once

// Qt's own texts (dialog buttons, file dialogs, the command line's help
// headings and standard options) in Simplified Chinese, whatever the
// desktop's language, so that they match the program's texts. Without Qt's
// translation file installed those texts stay English. Needs the application
// object, which owns the translation.
void loadQtTranslation();
