/*
 * Forwards a document update to the single attached view, if any.
 */
#include "ui/CMVDoc.h"

#include "ui/CMVView.h"

namespace mivora::ui {

void CMVDoc::UpdateAllViews() {
    if (m_pView) m_pView->OnUpdate();
}

}  // namespace mivora::ui
