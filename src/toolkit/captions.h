#pragma once

// Captions in the fixed room the window was laid out with. The check
// list's items and the label above them leave their captions little to
// spare in the family they were designed for; in another one each caption
// is kept whole by narrowing the face, by its stretch, just enough.

#include <QFont>
#include <QSize>

class QListWidget;

// The width the list's style leaves a caption in an item of itemSize: from
// where it puts the text beside the check box to the item's end, less the
// room it keeps free on either side of the text.
int CaptionRoom(const QListWidget *list, QSize itemSize);

// The font that keeps each of the list's captions whole in items of
// itemSize. The metric-compatible family runs a little wider than the one
// the list was laid out for, and a slightly narrower face is enough. Any
// other family, a fallback such as DejaVu, is measured and narrowed just
// enough to fit the CaptionRoom.
QFont CheckListFont(const QListWidget *list, QSize itemSize);
