#pragma once

#include <QPixmap>

class QLineEdit;
class QTableView;
class QWidget;

// Parts the contact and history lists share.

// A small magnifier drawn for the filter box.
QPixmap FilterPicture();

// A read-only list of whole rows, one selected at a time, without a grid,
// fixed row height and no vertical header (the rows come from a model).
QTableView* NewListView(QWidget* parent);

// The strip under a list: the filter picture and the filter box, whose
// pointer is returned in edFilter.
QWidget* NewFilterStrip(QWidget* parent, QLineEdit*& edFilter);

// Selects and focuses the first row and gives the list the keyboard focus;
// nothing when the list is empty (Enter in the filter box).
void SelectFirstRow(QTableView* list);
