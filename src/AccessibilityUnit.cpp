#include "AccessibilityUnit.h"

#include "WindowParts.h"

#include "toolkit/desktop.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTimer>
#include <QWidget>

namespace {

constexpr char RoleProperty[] = "accessibleRole";
constexpr char AnnouncedProperty[] = "accessibleStepsTold";

// A widget with a role of its own, named by its accessible name alone.
class TRoleInterface : public QAccessibleWidget
{
public:
    TRoleInterface(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QString text(QAccessible::Text t) const override
    {
        // Qt names an unnamed widget in a group box after the box's title;
        // a window keeps Qt's name, its title.
        if (t == QAccessible::Name && !widget()->isWindow())
            return widget()->accessibleName();
        return QAccessibleWidget::text(t);
    }
};

// One item of a list of check boxes.
class TCheckItemInterface : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    // Stands for a row, not for a particular item: after an insertion or removal above it, it
    // speaks for whatever item now has that row.
    TCheckItemInterface(QListWidget *list, int row) : m_list(list), m_row(row) {}

    // False once the list is destroyed, which clears the QPointer, or once the row lies past the
    // last item.
    bool isValid() const override { return item() != nullptr; }
    // A QListWidgetItem is no QObject, so Qt cannot find this interface through an object; the
    // list registers it by id instead.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_list.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        const QListWidgetItem *i = item();
        if (!i)
            return {};
        switch (t) {
        case QAccessible::Name:
            return i->text();
        case QAccessible::Description:
            return i->toolTip();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        const QListWidgetItem *i = item();
        if (!i)
            return {};
        // visualItemRect answers in viewport coordinates, and screen readers expect screen ones.
        // Only the corner needs mapping, as the size stays the same.
        const QRect r = m_list->visualItemRect(i);
        return QRect(m_list->viewport()->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::Role role() const override { return checkable() ? QAccessible::CheckBox : QAccessible::ListItem; }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        const QListWidgetItem *i = item();
        if (!i) {
            s.invalid = true;
            return s;
        }
        s.disabled = !enabled();
        s.invisible = !m_list->isVisible();
        // A row scrolled out of view is offscreen though its list is visible.
        s.offscreen = !m_list->viewport()->rect().intersects(m_list->visualItemRect(i));
        s.focusable = m_list->focusPolicy() != Qt::NoFocus;
        // Keyboard focus belongs to the list widget, so a row counts as focused only while it is
        // also the current one.
        s.focused = m_list->hasFocus() && m_list->currentItem() == i;
        s.selectable = m_list->selectionMode() != QAbstractItemView::NoSelection;
        s.selected = i->isSelected();
        if (checkable()) {
            s.checkable = true;
            s.checked = i->checkState() == Qt::Checked;
            s.checkStateMixed = i->checkState() == Qt::PartiallyChecked;
        }
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        // The cast matters: the action interface is the second base, at another address than the
        // object's start, and the caller turns the void pointer straight back into that base.
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        return checkable() && enabled() ? QStringList{toggleAction()} : QStringList();
    }

    void doAction(const QString &action) override
    {
        // As a click on the box: only while the list takes input.
        if (action != toggleAction() || !checkable() || !enabled())
            return;
        QListWidgetItem *i = item();
        // A partly checked box becomes checked. The change makes the list emit itemChanged, so the
        // list's interface announces it and nothing need be sent from here.
        i->setCheckState(i->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QListWidgetItem *item() const { return m_list ? m_list->item(m_row) : nullptr; }
    bool checkable() const
    {
        const QListWidgetItem *i = item();
        return i && i->flags() & Qt::ItemIsUserCheckable;
    }
    bool enabled() const
    {
        const QListWidgetItem *i = item();
        return i && m_list->isEnabled() && i->flags() & Qt::ItemIsEnabled;
    }

    QPointer<QListWidget> m_list;
    int m_row;
};

// A list whose children are its items, announcing every change of a tick.
class TCheckListInterface : public QAccessibleWidget
{
public:
    explicit TCheckListInterface(QListWidget *list) : QAccessibleWidget(list, QAccessible::List)
    {
        // Qt's list reports a change of an item's data only as a change of
        // its model; a screen reader hears of a tick as a state change.
        m_changes = QObject::connect(list, &QListWidget::itemChanged, list, [list](QListWidgetItem *item) {
            if (!(item->flags() & Qt::ItemIsUserCheckable))
                return;
            // The flag says which part of the state changed, not its new value: it is set for an
            // untick too, and the reader asks state() for the result.
            QAccessible::State changed;
            changed.checked = true;
            QAccessibleStateChangeEvent event(list, changed);
            event.setChild(list->row(item));
            QAccessible::updateAccessibility(&event);
        });
    }

    ~TCheckListInterface() override
    {
        // The connection's context is the list, not this object, so it would outlive the
        // interface, and a later one for the same list would announce each tick twice.
        QObject::disconnect(m_changes);
        for (QAccessible::Id id : std::as_const(m_items))
            if (id)
                QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return list()->count(); }

    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= list()->count())
            return nullptr;
        // Slots are filled only as rows are asked for: child(4) on an empty cache makes five
        // slots, leaves 0 to 3 at zero and registers the last.
        if (m_items.size() <= index)
            m_items.resize(index + 1);
        if (!m_items[index])
            m_items[index] = QAccessible::registerAccessibleInterface(new TCheckItemInterface(list(), index));
        return QAccessible::accessibleInterface(m_items[index]);
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (int i = 0; i < m_items.size(); ++i)
            if (m_items[i] && QAccessible::accessibleInterface(m_items[i]) == child)
                return i;
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QListWidgetItem *item = list()->itemAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
        return item ? child(list()->row(item)) : nullptr;
    }

    QAccessibleInterface *focusChild() const override
    {
        return list()->hasFocus() && list()->currentRow() >= 0 ? child(list()->currentRow()) : nullptr;
    }

private:
    QListWidget *list() const { return static_cast<QListWidget *>(widget()); }

    // Indexed by row; zero marks a row whose interface has not been made. Mutable because the
    // const child() fills it.
    mutable QList<QAccessible::Id> m_items;
    QMetaObject::Connection m_changes;
};

// The first part of the tree, in its order, that says a state: a group with
// a description.
QAccessibleInterface *FindScene(QAccessibleInterface *node)
{
    for (int i = 0; node && i < node->childCount(); ++i) {
        QAccessibleInterface *child = node->child(i);
        if (!child || !child->isValid() || child->state().invisible)
            continue;
        if (child->role() == QAccessible::Grouping && !child->text(QAccessible::Description).isEmpty())
            return child;
        if (QAccessibleInterface *found = FindScene(child))
            return found;
    }
    return nullptr;
}

void Described(QAccessibleInterface *node, QStringList &said)
{
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface *child = node->child(i);
        if (!child || !child->isValid() || child->state().invisible)
            continue;
        const QString description = child->text(QAccessible::Description);
        if (!description.isEmpty())
            said.append(child->text(QAccessible::Name).trimmed() + QStringLiteral(": ") + description);
        Described(child, said);
    }
}

// Each step told whole, as one text: the lines it wrote into the read-only
// journal in their order, then the state, once its move is over and the
// window's control panel takes input again. A platform hands a screen
// reader the lines of a log one by one in an order of its own, or only the
// last. A turn that writes no line and leaves the state tells nothing; the
// kinds of line unticked in the filter are not written, so not told.
class TStepAnnouncer : public QObject
{
public:
    explicit TStepAnnouncer(QPlainTextEdit *journal) : QObject(journal), m_journal(journal)
    {
        connect(journal->document(), &QTextDocument::contentsChanged, this, &TStepAnnouncer::Schedule);
        Schedule();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange && static_cast<QWidget *>(watched)->isEnabled())
            Schedule();
        return false;
    }

private:
    void Schedule()
    {
        if (m_scheduled)
            return;
        m_scheduled = true;
        QTimer::singleShot(0, this, [this] {
            m_scheduled = false;
            Announce();
        });
    }

    void Announce()
    {
        if (!m_journal->isReadOnly())
            return;
        QAccessibleInterface *window = QAccessible::queryAccessibleInterface(m_journal->window());
        if (!window)
            return;
        // Heard again as the panel opens: a move's step is told then, and
        // a step that wrote nothing but changed the state is told so.
        if (QWidget *panel = MainControlPanel(); panel && panel->window() == m_journal->window()) {
            if (panel != m_watched) {
                panel->installEventFilter(this);
                m_watched = panel;
            }
            if (!panel->isEnabled())
                return;
        }
        const QTextDocument *document = m_journal->document();
        const int blocks = document->isEmpty() ? 0 : document->blockCount();
        if (blocks < m_told)
            m_told = 0;
        QStringList said;
        for (QTextBlock b = document->findBlockByNumber(m_told); b.isValid() && b.blockNumber() < blocks; b = b.next())
            said.append(b.text());
        m_told = blocks;
        const QString state = SceneText(FindScene(window));
        if (said.isEmpty() && state == m_state)
            return;
        m_state = state;
        said.append(state);
        said.removeAll(QString());
        if (!said.isEmpty())
            TellScreenReader(m_journal, said.join(u'\n'));
    }

    QPlainTextEdit *m_journal;
    QPointer<QWidget> m_watched; // the panel heard for its opening
    QString m_state;             // the state as last told
    int m_told = 0;              // the journal's lines told so far
    bool m_scheduled = false;
};

QAccessibleInterface *Factory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    const QVariant role = widget->property(RoleProperty);
    if (role.isValid())
        return new TRoleInterface(widget, static_cast<QAccessible::Role>(role.toInt()));
    if (className == u"QListWidget")
        return new TCheckListInterface(static_cast<QListWidget *>(widget));
    // Qt's own interface for a text pane, which tells its steps besides
    // once it is a read-only journal: it is made before it is one.
    if (auto *journal = qobject_cast<QPlainTextEdit *>(widget); journal && !journal->property(AnnouncedProperty).toBool()) {
        journal->setProperty(AnnouncedProperty, true);
        new TStepAnnouncer(journal);
    }
    return nullptr;
}

} // namespace

void InstallAccessibility()
{
    // Installed after Qt's own factory, so asked before it.
    static const bool installed = (QAccessible::installFactory(Factory), true);
    Q_UNUSED(installed);
}

QString SceneText(QAccessibleInterface *scene)
{
    if (!scene)
        return {};
    QStringList said{scene->text(QAccessible::Description)};
    Described(scene, said);
    return said.join(QStringLiteral(". "));
}

void SetAccessibleRole(QWidget *widget, QAccessible::Role role, const QString &name)
{
    // Stored as an int because Factory reads it back with toInt(). An empty name leaves the
    // widget's present accessible name alone.
    widget->setProperty(RoleProperty, int(role));
    if (!name.isEmpty())
        widget->setAccessibleName(name);
}
