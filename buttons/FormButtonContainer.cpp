/*
 * Builds a column of push buttons and passes each click, as id and button, to the closure given at
 * construction.
 */
#include "buttons/FormButtonContainer.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

TfrmButtonContainer::TfrmButtonContainer(QWidget* owner, ClickClosure onClick, int count,
                                         int firstId, int scalingPct, int height, int width,
                                         ProgrammableButtons& /*buttons*/)
    : QWidget(owner), onClick_(std::move(onClick)), firstId_(firstId)
{
    setObjectName(QString("frmButtonContainer%1").arg(firstId));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(1);
    for (int i = 0; i < count; i++) {
        auto* button = new QPushButton(this);
        button->setObjectName(QString("btn%1").arg(firstId + i));
        // Multiplying first keeps the integer division exact enough: 125 % gives 3000 / 100 = 30
        // pixels, and 110 % gives 26.
        button->setFixedHeight(24 * scalingPct / 100);
        layout->addWidget(button);
        btns_.push_back(button);
        // The index is captured by value, since i changes with each pass and is gone when a click
        // arrives.
        connect(button, &QPushButton::clicked, this, [this, i] { OnButtonClick(i); });
    }
    // The stretch takes the spare height, keeping the buttons packed at the top.
    layout->addStretch();
    // Zero or less leaves the size to the layout.
    if (width > 0)
        setFixedWidth(width);
    if (height > 0)
        setFixedHeight(height);
}

void TfrmButtonContainer::OnButtonClick(int index)
{
    // Calling an empty std::function would throw. The index is not range-checked and must lie
    // below the button count.
    if (onClick_)
        onClick_(firstId_ + index, btns_[index]);
}
