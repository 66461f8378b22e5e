// The context menu on the right button's release. Qt asks for a context menu
// on the press, and its wasm compositor does not draw a popup opened while
// the button is held: the request is sent again once the button is released,
// as Windows itself opens context menus.

#include "wasm_setup.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

class ContextMenuOnRelease : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ContextMenu && event->spontaneous() && watched->isWidgetType()) {
            const auto *request = static_cast<QContextMenuEvent *>(event);
            if (request->reason() == QContextMenuEvent::Mouse) {
                m_target = static_cast<QWidget *>(watched);
                m_pos = request->pos();
                m_globalPos = request->globalPos();
                m_modifiers = request->modifiers();
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease && m_target
                   && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
            // Sent after the release has been handled, from the event loop.
            QTimer::singleShot(0, m_target, [target = m_target, pos = m_pos, globalPos = m_globalPos,
                                             modifiers = m_modifiers] {
                QContextMenuEvent again(QContextMenuEvent::Mouse, pos, globalPos, modifiers);
                QCoreApplication::sendEvent(target, &again);
            });
            m_target = nullptr;
        }
        return false;
    }

private:
    QPointer<QWidget> m_target;
    QPoint m_pos;
    QPoint m_globalPos;
    Qt::KeyboardModifiers m_modifiers;
};

} // namespace

void OpenContextMenusOnRelease()
{
    qApp->installEventFilter(new ContextMenuOnRelease(qApp));
}
