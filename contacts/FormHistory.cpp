/*
 * Builds the history page by moving the three callbacks into members. The History reference is
 * taken but not kept, so the page holds no link to the list.
 */
#include "contacts/FormHistory.h"

#include <utility>

TfrmHistory::TfrmHistory(QWidget* parent, HttpQueryClosure onHttpQuery,
                         AddEditContactClosure onAddEditContact, CallClosure onCall,
                         History& /*history*/)
    : QWidget(parent), onHttpQuery_(std::move(onHttpQuery)),
      onAddEditContact_(std::move(onAddEditContact)), onCall_(std::move(onCall))
{
    setObjectName("frmHistory");
}
