#pragma once
// Small builders for the controls of the client's layouts: every control gets its layout
// name as objectName and, when a user can act on it, an accessible name and description so a
// screen reader can announce it.

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace quorvex::ui {

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, const QString& description);
// A button drawn by an image of the skin; `accessible` names it for screen readers.
QPushButton* MakeImageButton(QWidget* parent, const char* name, const QString& image, const QString& accessible,
                             const QString& description);
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text);
// A label showing an image of the skin, scaled into the label.
QLabel* MakeImage(QWidget* parent, const char* name, const QString& image, int width, int height);
void SetButtonImage(QPushButton* button, const QString& image);

// The stand-in of the layouts' animated images: a ring (or, with an inner style, a pulse)
// drawn frame by frame while it plays. The "image" property names the animation it shows; a
// layout file sets it, and "playing", as dynamic properties.
class CAnimRing : public QWidget {
 public:
  CAnimRing(QWidget* parent, const char* name, const QString& image);
  // As a layout file creates it: the ring of "images/main/ING.gif", playing.
  explicit CAnimRing(QWidget* parent = nullptr);
  void SetImage(const QString& image);
  QString Image() const { return image_; }
  void Play();
  void Stop();
  bool Playing() const { return timer_.isActive(); }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QString image_;
  QTimer timer_;
  int frame_ = 0;
};

}  // namespace quorvex::ui
