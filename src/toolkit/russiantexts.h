#pragma once

// Qt's own texts (the context menu of a text pane, a scroll bar's menu) in
// Russian, as the class library's resources are, whatever the user's locale.
// Installed once for the application; later calls do nothing.
void UseRussianToolkitTexts();
