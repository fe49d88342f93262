#pragma once

#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;
class ProgrammableButtons;

// A panel of programmable buttons with consecutive ids. For now each
// button is a plain push button that reports its id when clicked; the
// lamps, captions and the edit menu come with the button control.
class TfrmButtonContainer : public QWidget
{
public:
    using ClickClosure = std::function<void(int id, QAbstractButton* button)>;

    TfrmButtonContainer(QWidget* owner, ClickClosure onClick, int count, int firstId, int scalingPct,
                        int height, int width, ProgrammableButtons& buttons);

    int FirstId() const { return firstId_; }
    // In index order: button i has id FirstId() + i.
    const std::vector<QAbstractButton*>& Buttons() const { return btns_; }

    void OnButtonClick(int index);

private:
    ClickClosure onClick_;
    int firstId_;
    std::vector<QAbstractButton*> btns_;
};
