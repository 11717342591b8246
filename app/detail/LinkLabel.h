#pragma once
// A label that looks and acts like a link: blue, underlined, a hand cursor, and a click event.
#include <QLabel>
#include <functional>

class TLinkLabel : public QLabel {
 public:
  explicit TLinkLabel(QWidget* Parent = nullptr);

  std::function<void()> OnClick;

 protected:
  void mouseReleaseEvent(QMouseEvent* Event) override;
};
