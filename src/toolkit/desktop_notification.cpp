// The desktops' way to have a screen reader speak a text: Orca speaks a
// notification as it shows, where it keeps silent on text that no key of
// the user's typed, and Qt 6.4 hands a changed name or description to the
// bus as an object, which Orca cannot speak.

#include "desktop.h"

#include "AccessibilityUnit.h"

#include <QWidget>

void TellScreenReader(QWidget *within, const QString &text)
{
    static const QString name = QStringLiteral("screenReaderNotice");
    auto *notice = within->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
    if (!notice) {
        notice = new QWidget(within);
        notice->setObjectName(name);
        notice->setGeometry(0, 0, 0, 0);
        notice->setFocusPolicy(Qt::NoFocus);
        SetAccessibleRole(notice, QAccessible::Notification, QStringLiteral(" "));
    }
    notice->hide();
    notice->setAccessibleName(text);
    notice->show();
}
