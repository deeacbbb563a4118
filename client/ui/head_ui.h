#pragma once
// CHeadUI: the round avatar button of the side menu. Its image is drawn clipped to the
// ellipse inside the control, with an outline of the pen colour and width; with the
// automatic pen colour the outline takes the colour behind the control's top-left corner.

#include <QPushButton>
#include <string>

namespace quorvex::ui {

class CHeadUI : public QPushButton {
 public:
  CHeadUI(QWidget* parent, const std::string& program_dir);
  // As a layout file creates it; the program folder follows with SetProgramDir.
  explicit CHeadUI(QWidget* parent = nullptr);
  void SetProgramDir(const std::string& program_dir) { program_dir_ = program_dir; }
  // Layout attributes: "defaultbkimage", "bkimage", "pencolor", "autopencolor", "penwidth".
  // A layout file gives them as dynamic properties of the same names.
  void SetAttribute(const QString& name, const QString& value);
  const QString& image() const { return image_; }
  QRgb pen_colour() const { return pen_colour_; }
  int pen_width() const { return pen_width_; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string program_dir_;
  QString default_image_;
  QString image_;
  bool auto_pen_colour_ = false;
  QRgb pen_colour_ = 0xFFFFFFFF;
  int pen_width_ = 2;
};

}  // namespace quorvex::ui
