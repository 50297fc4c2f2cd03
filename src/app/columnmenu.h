#pragma once

class QMenu;
class QTableView;

// Fills a menu with every column of the table, checked when shown: a click
// shows or hides that column. The last shown column cannot be hidden.
void fillColumnMenu(QMenu &menu, QTableView *table);

// Opens that menu on a right click on the table's header.
void addColumnMenu(QTableView *table);
