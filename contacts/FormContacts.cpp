/*
 * Keeps the call closure for later; the contacts argument is not stored.
 */
#include "contacts/FormContacts.h"

#include <utility>

TfrmContacts::TfrmContacts(QWidget* parent, CallClosure onCall, Contacts& /*contacts*/)
    : QWidget(parent), onCall_(std::move(onCall))
{
    setObjectName("frmContacts");
}
