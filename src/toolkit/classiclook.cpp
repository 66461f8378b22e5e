#include "classiclook.h"

#include "pictures.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>

void UseClassicLook()
{
    if (QApplication::style()->name().compare(u"windows", Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStringLiteral("windows"));
}

void UseRussianToolkitTexts()
{
    static QPointer<QTranslator> installed; // goes with the application that owns it
    QCoreApplication *app = QCoreApplication::instance();
    if (installed || !app)
        return;
    auto *texts = new QTranslator(app);
    // Built in, or else where the system keeps Qt's translations.
    const bool loaded = texts->load(QStringLiteral(":/translations/qtbase_ru.qm"))
        || texts->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (loaded && QCoreApplication::installTranslator(texts))
        installed = texts;
    else
        delete texts;
}

TCheckListDelegate::TCheckListDelegate(QObject *parent)
    : QStyledItemDelegate(parent), m_boxStyle(QStyleFactory::create(QStringLiteral("Windows")))
{
    if (m_boxStyle)
        m_boxStyle->setParent(this);
}

void TCheckListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    if (!m_boxStyle || !(opt.features & QStyleOptionViewItem::HasCheckIndicator)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget *view = opt.widget;
    QStyle *style = view ? view->style() : QApplication::style();
    const QRect place = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, view);

    // The item as the view's style draws it, less its own box.
    QRect rest = opt.rect;
    rest.setLeft(place.right() + 1);
    painter->save();
    painter->setClipRect(rest, Qt::IntersectClip);
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, view);
    painter->restore();

    constexpr int side = 13;
    QStyleOptionButton box;
    box.palette = opt.palette;
    box.direction = opt.direction;
    box.rect = QRect(0, 0, side, side);
    box.state = opt.state & QStyle::State_Enabled;
    box.state |= opt.checkState == Qt::Checked          ? QStyle::State_On
                 : opt.checkState == Qt::PartiallyChecked ? QStyle::State_NoChange
                                                         : QStyle::State_Off;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        m_boxStyle->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &p, nullptr);
    }
    const QPoint at(place.left(), opt.rect.top() + (opt.rect.height() - side) / 2);
    painter->drawPixmap(at, CrispPixmap(image, painter->device()->devicePixelRatioF()));
}
