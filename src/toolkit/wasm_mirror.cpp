// The page's mirror of the window's controls, for a screen reader: Qt 6.4's
// wasm platform gives the page nothing of what the window tells one. It
// hears every update the window's controls raise, as a desktop's bridge to
// its screen reader does, and once a turn of the event loop has raised its
// updates, tells the page (web/lib/mirror.js) what has changed. What a
// screen reader is told to speak goes to the page's live region.

#include "desktop.h"
#include "wasm_setup.h"

#include "AccessibilityUnit.h"

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTimer>
#include <QWidget>

#include <emscripten/bind.h>

#include <limits>
#include <utility>

extern "C" {
// web/lib/mirror.js
void ShowMirror(const char *update);
void SayInMirror(const char *text);
}

namespace {

class PageMirror
{
public:
    static void Start()
    {
        // Qt raises updates only while an assistive technology listens:
        // the page is one from the start.
        ListenAsAssistiveTechnology();
        QAccessible::installUpdateHandler(&Heard);
        Mirror().Schedule();
    }

    // A press on a part, as a screen reader's press on its control: only
    // while the control takes input, and from the event loop, since an event
    // sent may start a move.
    static void Press(QAccessible::Id id)
    {
        QTimer::singleShot(0, qApp, [id] {
            QAccessibleInterface *part = QAccessible::accessibleInterface(id);
            if (!part || !part->isValid() || part->state().disabled)
                return;
            QAccessibleActionInterface *actions = part->actionInterface();
            const QString action = part->role() == QAccessible::CheckBox
                                       ? QAccessibleActionInterface::toggleAction()
                                       : QAccessibleActionInterface::pressAction();
            if (actions && actions->actionNames().contains(action))
                actions->doAction(action);
        });
    }

private:
    static constexpr qsizetype Unchanged = std::numeric_limits<qsizetype>::max();

    // A log's lines as the page has them, and where in its text the last of
    // them starts: a change after that point is read from there on alone, so
    // that a press costs the same however long the journal has grown.
    struct TSentLog
    {
        QStringList lines;
        qsizetype lastAt = 0;
        bool whole = true; // read afresh in full at the next send
    };

    static PageMirror &Mirror()
    {
        static PageMirror mirror;
        return mirror;
    }

    static void Heard(QAccessibleEvent *event)
    {
        Mirror().Note(event);
        Mirror().Schedule();
    }

    void Note(QAccessibleEvent *event)
    {
        qsizetype at = 0;
        switch (event->type()) {
        case QAccessible::TextInserted:
            at = static_cast<QAccessibleTextInsertEvent *>(event)->changePosition();
            break;
        case QAccessible::TextRemoved:
            at = static_cast<QAccessibleTextRemoveEvent *>(event)->changePosition();
            break;
        case QAccessible::TextUpdated:
            at = static_cast<QAccessibleTextUpdateEvent *>(event)->changePosition();
            break;
        case QAccessible::ValueChanged:
            // A scroll bar's value changes with each line the journal takes,
            // and changes no log's text.
            if (!m_logObjects.contains(event->object()))
                return;
            break;
        default:
            return;
        }
        if (!m_logObjects.contains(event->object())) {
            m_allText = true;
            return;
        }
        auto changed = m_changedFrom.find(event->object());
        if (changed == m_changedFrom.end())
            m_changedFrom.insert(event->object(), at);
        else
            *changed = qMin(*changed, at);
    }

    void Schedule()
    {
        if (m_scheduled)
            return;
        m_scheduled = true;
        QTimer::singleShot(0, qApp, [this] {
            m_scheduled = false;
            Send();
        });
    }

    // The program's window: its one top-level widget that is a window to a
    // screen reader, not a menu.
    static QAccessibleInterface *Window()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible())
                continue;
            QAccessibleInterface *window = QAccessible::queryAccessibleInterface(widget);
            if (window && window->role() == QAccessible::Window)
                return window;
        }
        return nullptr;
    }

    static QString Kind(QAccessibleInterface *node, const QAccessible::State &state)
    {
        switch (node->role()) {
        case QAccessible::Button:
            return QStringLiteral("button");
        case QAccessible::CheckBox:
            return QStringLiteral("checkbox");
        case QAccessible::EditableText:
            return state.readOnly && state.multiLine ? QStringLiteral("log") : QString();
        case QAccessible::Grouping:
            return node->text(QAccessible::Description).isEmpty() ? QStringLiteral("group") : QStringLiteral("status");
        case QAccessible::List:
            return QStringLiteral("group");
        default:
            return {};
        }
    }

    static QJsonArray Rect(const QRect &r)
    {
        return QJsonArray{r.x(), r.y(), r.width(), r.height()};
    }

    void Walk(QAccessibleInterface *node, const QPoint &origin, QAccessible::Id parent, QJsonArray &parts,
              QList<QAccessibleInterface *> &logs)
    {
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface *child = node->child(i);
            if (!child || !child->isValid())
                continue;
            const QAccessible::State state = child->state();
            if (state.invisible)
                continue;
            const QString kind = Kind(child, state);
            if (kind.isEmpty()) {
                Walk(child, origin, parent, parts, logs);
                continue;
            }
            const QAccessible::Id id = QAccessible::uniqueId(child);
            QJsonObject part{
                {QStringLiteral("id"), double(id)},
                {QStringLiteral("parent"), double(parent)},
                {QStringLiteral("kind"), kind},
                {QStringLiteral("name"), child->text(QAccessible::Name).trimmed()},
                {QStringLiteral("rect"), Rect(child->rect().translated(-origin))},
            };
            if (kind == u"button" || kind == u"checkbox")
                part.insert(QStringLiteral("disabled"), bool(state.disabled));
            if (kind == u"checkbox")
                part.insert(QStringLiteral("checked"), bool(state.checked));
            if (kind == u"status")
                part.insert(QStringLiteral("text"), SceneText(child));
            if (auto *box = qobject_cast<QGroupBox *>(child->object()); box && !box->title().isEmpty()) {
                QStyleOptionGroupBox option;
                option.initFrom(box);
                option.text = box->title();
                option.textAlignment = box->alignment();
                option.lineWidth = 1;
                option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
                const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                                 QStyle::SC_GroupBoxLabel, box);
                part.insert(QStringLiteral("caption"), Rect(label.translated(box->mapToGlobal(QPoint()) - origin)));
            }
            if (kind == u"log")
                logs.append(child);
            parts.append(part);
            Walk(child, origin, id, parts, logs);
        }
    }

    // Text read from a log as its whole value reads: a text edit's value is
    // its plain text, a range of it keeps the document's own separators.
    static QString AsPlainText(QString text)
    {
        for (QChar &c : text) {
            switch (c.unicode()) {
            case 0xfdd0: // a frame's start and end
            case 0xfdd1:
            case QChar::ParagraphSeparator:
            case QChar::LineSeparator:
                c = u'\n';
                break;
            case QChar::Nbsp:
                c = u' ';
                break;
            default:
                break;
            }
        }
        return text;
    }

    // What changed in a log's lines since the page last had them, as
    // {from, add}; null where nothing did.
    QJsonValue LogChange(QAccessibleInterface *log, TSentLog &sent)
    {
        const qsizetype changedFrom = m_changedFrom.value(log->object(), Unchanged);
        if (!sent.whole && changedFrom == Unchanged)
            return QJsonValue::Null;
        // The journal only grows: the lines in the page stay, and the new ones
        // follow them. Only the last line sent, and what follows it, is read
        // where nothing before it changed.
        QAccessibleTextInterface *text = log->textInterface();
        const bool tail = !sent.whole && text && changedFrom >= sent.lastAt;
        const qsizetype base = tail ? sent.lastAt : 0;
        const qsizetype keep = tail ? qMax<qsizetype>(0, sent.lines.size() - 1) : 0;
        const QString read = tail ? AsPlainText(text->text(int(base), text->characterCount()))
                                  : log->text(QAccessible::Value);
        // Only an empty text has no lines: a tail read empty is an empty last line.
        const QStringList now = base == 0 && read.isEmpty() ? QStringList() : read.split(u'\n');
        sent.whole = false;
        qsizetype common = 0;
        while (keep + common < sent.lines.size() && common < now.size() && sent.lines[keep + common] == now[common])
            ++common;
        const qsizetype from = keep + common;
        if (from == sent.lines.size() && common == now.size())
            return QJsonValue::Null;
        sent.lines.erase(sent.lines.begin() + from, sent.lines.end());
        const QStringList add = now.mid(common);
        sent.lines.append(add);
        sent.lastAt = sent.lines.isEmpty() ? 0 : base + read.size() - now.last().size();
        return QJsonObject{{QStringLiteral("from"), double(from)},
                           {QStringLiteral("add"), QJsonArray::fromStringList(add)}};
    }

    void Send()
    {
        QAccessibleInterface *window = Window();
        if (!window)
            return;
        QJsonArray parts;
        QList<QAccessibleInterface *> logs;
        Walk(window, window->rect().topLeft(), 0, parts, logs);
        QJsonObject lines;
        m_logObjects.clear();
        for (QAccessibleInterface *log : std::as_const(logs)) {
            m_logObjects.insert(log->object());
            TSentLog &sent = m_logs[QAccessible::uniqueId(log)];
            if (m_allText)
                sent.whole = true;
            const QJsonValue change = LogChange(log, sent);
            if (!change.isNull())
                lines.insert(QString::number(QAccessible::uniqueId(log)), change);
        }
        m_allText = false;
        m_changedFrom.clear();
        const QByteArray shown = QJsonDocument(parts).toJson(QJsonDocument::Compact);
        if (shown == m_shown && lines.isEmpty())
            return;
        m_shown = shown;
        const QByteArray update = QJsonDocument(QJsonObject{{QStringLiteral("parts"), parts},
                                                            {QStringLiteral("lines"), lines}})
                                      .toJson(QJsonDocument::Compact);
        ShowMirror(update.constData());
    }

    bool m_scheduled = false;
    bool m_allText = true; // a text changed that no log's change tells where
    QByteArray m_shown;
    QHash<QAccessible::Id, TSentLog> m_logs;
    QSet<QObject *> m_logObjects;               // the logs as the last walk found them
    QHash<QObject *, qsizetype> m_changedFrom;  // each log's first change since then
};

void PressInMirror(unsigned int id)
{
    PageMirror::Press(id);
}

} // namespace

void TellScreenReader(QWidget *, const QString &text)
{
    SayInMirror(text.toUtf8().constData());
}

void StartPageMirror()
{
    PageMirror::Start();
}

EMSCRIPTEN_BINDINGS(tivlon_mirror)
{
    emscripten::function("tivlonMirrorPress", &PressInMirror);
}
