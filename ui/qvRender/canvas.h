// The canvas: draws straight into caller-owned 32-bit BGRA premultiplied pixels.
#pragma once

#include <memory>

#include "ui/qvRender/font.h"
#include "ui/qvRender/image.h"
#include "ui/qvRender/matrix.h"
#include "ui/qvRender/paint.h"
#include "ui/qvRender/path.h"
#include "ui/qvRender/qvr_types.h"
#include "ui/qvRender/region.h"
#include "ui/qvRender/rrect.h"

namespace qvr {

namespace detail {
// A unique_ptr member needs only the name here. The full type must be visible where
// CanvasImpl_Sk's constructor and destructor are defined, because the device is deleted from
// there.
class Device;
}

// Abstract drawing interface with state kept between calls: the matrix and the clip affect the
// drawing that follows, so the order of calls matters. The pixels stay the caller's and have to
// remain valid for as long as the canvas may draw. A pixel takes four bytes, so a surface 10
// pixels wide needs a rowBytes of at least 40. A pure virtual added here leaves CanvasImpl_Sk
// abstract until it is overridden there too.
class Canvas {
 public:
  using Ptr = std::shared_ptr<Canvas>;
  virtual ~Canvas() = default;

  // Never empty: without a usable surface (0 x 0, null pixels, short rows, other colour
  // types) the canvas draws nothing and reports zeros.
  static Ptr MakeRasterDirect(const ImageInfo& info, void* pixels, size_t rowBytes);

  virtual void clear(uint32_t argb) = 0;
  virtual void drawColor(uint32_t argb, BlendMode mode) = 0;
  // The array carries no length of its own, so pts must hold at least count points.
  virtual void drawPoints(PointMode mode, size_t count, const Point pts[], const Paint& paint) = 0;
  virtual void drawPoint(const Point& p, const Paint& paint) = 0;
  virtual void drawPoint(float x, float y, const Paint& paint) = 0;
  virtual void drawLine(float x0, float y0, float x1, float y1, const Paint& paint) = 0;
  virtual void drawLine(const Point& p0, const Point& p1, const Paint& paint) = 0;
  // POINT holds whole numbers, as on Windows, so an end that falls between two pixels needs the
  // four-float form.
  virtual void drawLine(const POINT& p0, const POINT& p1, const Paint& paint) = 0;
  // Positions are relative to the origin.
  virtual void drawGlyphs(int count, const uint16_t glyphs[], const Point positions[], Point origin,
                          const Font& font, const Paint& paint) = 0;
  virtual void drawRect(const RECT& r, const Paint& paint) = 0;
  virtual void drawRect(const Rect& r, const Paint& paint) = 0;
  virtual void drawRegion(const Region::Ptr& region, const Paint& paint) = 0;
  virtual void drawOval(const Rect& r, const Paint& paint) = 0;
  virtual void drawOval(const RECT& r, const Paint& paint) = 0;
  virtual void drawRRect(const RRect::Ptr& rrect, const Paint& paint) = 0;
  virtual void drawCircle(float cx, float cy, float radius, const Paint& paint) = 0;
  // Degrees clockwise from the positive x axis; with useCenter a pie wedge.
  virtual void drawArc(const Rect& oval, float startAngle, float sweepAngle, bool useCenter,
                       const Paint& paint) = 0;
  virtual void drawArc(const RECT& oval, float startAngle, float sweepAngle, bool useCenter,
                       const Paint& paint) = 0;
  virtual void drawPath(const Path::Ptr& path, const Paint& paint) = 0;
  virtual void drawPaint(const Paint& paint) = 0;
  virtual void drawImage(const Image::Ptr& image, float x, float y, const SamplingOptions& sampling,
                         const Paint* paint) = 0;
  virtual void drawImageRect(const Image::Ptr& image, const Rect& src, const Rect& dst,
                             const SamplingOptions& sampling, const Paint* paint,
                             SrcRectConstraint constraint) = 0;
  // Cubic (B = C = 1/3) with the flag, otherwise nearest-neighbour.
  virtual void drawImageRect(const Image::Ptr& image, const Rect& dst, bool highQuality,
                             const Paint* paint) = 0;
  // An integer or a pointer as third argument converts to bool and picks the highQuality overload
  // instead; pass a real SamplingOptions to land here.
  virtual void drawImageRect(const Image::Ptr& image, const Rect& dst,
                             const SamplingOptions& sampling, const Paint* paint) = 0;
  // Corners keep their size, edges stretch one way, the centre both; nearest-neighbour.
  virtual void drawImageNine(const Image::Ptr& image, const RECT& center, const Rect& dst,
                             const Paint* paint) = 0;
  // UTF-8 text with its baseline origin at the point, glyph after glyph (no shaping).
  virtual void drawSimpleText(const void* text, size_t byteLength, const Point& origin,
                              const Font::Ptr& font, const Paint& paint) = 0;
  virtual void translate(float dx, float dy) = 0;
  virtual void scale(float sx, float sy) = 0;
  virtual void rotate(float degrees, float px, float py) = 0;
  virtual void rotate(float degrees) = 0;
  virtual void skew(float sx, float sy) = 0;
  virtual void concat(const Matrix::Ptr& matrix) = 0;
  // An empty pointer sets the identity.
  virtual void setMatrix(const Matrix::Ptr& matrix) = 0;
  virtual void resetMatrix() = 0;
  virtual Matrix::Ptr getTotalMatrix() const = 0;
  virtual void clipRect(const Rect& r, ClipOp op) = 0;
  virtual void clipRect(const RECT& r, ClipOp op) = 0;
  virtual void clipRRect(const RRect::Ptr& rrect, ClipOp op, bool antiAlias) = 0;
  // With two arguments, the type of the second picks the overload: a bool sets antiAlias, a ClipOp
  // sets the operation. A bare 1 or 0 converts to bool, so it never selects an operation.
  virtual void clipPath(const Path::Ptr& path, bool antiAlias) = 0;
  virtual void clipPath(const Path::Ptr& path, ClipOp op) = 0;
  virtual void clipPath(const Path::Ptr& path, ClipOp op, bool antiAlias) = 0;
  // The region is in device coordinates.
  virtual void clipRegion(const Region::Ptr& region, ClipOp op) = 0;
  // Device clip bounds grown by one pixel and mapped back; zeros when empty or singular.
  virtual Rect getLocalClipBounds() const = 0;
  // Each save needs one matching restore; AutoCanvasRestore pairs them on every way out of a
  // scope.
  virtual void save() = 0;
  virtual void restore() = 0;
  virtual ImageInfo imageInfo() const = 0;
  virtual Image::Ptr makeImageSnapshot() const = 0;
};

// Saves on construction and restores on destruction.
class AutoCanvasRestore {
 public:
  // A null canvas is accepted and turns both ends of the guard into no-ops.
  explicit AutoCanvasRestore(Canvas* canvas) : canvas_(canvas) {
    if (canvas_) canvas_->save();
  }
  ~AutoCanvasRestore() {
    // Runs on early returns and during exceptions as well. Guards in nested scopes are destroyed
    // innermost first, so their saves unwind in reverse order.
    if (canvas_) canvas_->restore();
  }
  // A copy would call restore twice for a single save and undo a state saved further out. Deleting
  // the copy also rules out moving the guard.
  AutoCanvasRestore(const AutoCanvasRestore&) = delete;
  AutoCanvasRestore& operator=(const AutoCanvasRestore&) = delete;

 private:
  // Not owned: the canvas has to outlive the guard, whose destructor still calls it.
  Canvas* canvas_;
};

// The concrete canvas. It overrides every overload of Canvas, so none is hidden when calls go
// through this type. Being the device's sole owner, it cannot be copied.
class CanvasImpl_Sk : public Canvas {
 public:
  explicit CanvasImpl_Sk(std::unique_ptr<detail::Device> device);
  ~CanvasImpl_Sk() override;

  void clear(uint32_t argb) override;
  void drawColor(uint32_t argb, BlendMode mode) override;
  void drawPoints(PointMode mode, size_t count, const Point pts[], const Paint& paint) override;
  void drawPoint(const Point& p, const Paint& paint) override;
  void drawPoint(float x, float y, const Paint& paint) override;
  void drawLine(float x0, float y0, float x1, float y1, const Paint& paint) override;
  void drawLine(const Point& p0, const Point& p1, const Paint& paint) override;
  void drawLine(const POINT& p0, const POINT& p1, const Paint& paint) override;
  // Both arrays need count entries. With the origin at (100, 50), a glyph positioned at (8, 0)
  // lands at (108, 50) before the matrix applies.
  void drawGlyphs(int count, const uint16_t glyphs[], const Point positions[], Point origin,
                  const Font& font, const Paint& paint) override;
  void drawRect(const RECT& r, const Paint& paint) override;
  void drawRect(const Rect& r, const Paint& paint) override;
  void drawRegion(const Region::Ptr& region, const Paint& paint) override;
  void drawOval(const Rect& r, const Paint& paint) override;
  void drawOval(const RECT& r, const Paint& paint) override;
  void drawRRect(const RRect::Ptr& rrect, const Paint& paint) override;
  void drawCircle(float cx, float cy, float radius, const Paint& paint) override;
  // A start of 0 and a sweep of 90 run from three o'clock to six o'clock.
  void drawArc(const Rect& oval, float startAngle, float sweepAngle, bool useCenter,
               const Paint& paint) override;
  void drawArc(const RECT& oval, float startAngle, float sweepAngle, bool useCenter,
               const Paint& paint) override;
  void drawPath(const Path::Ptr& path, const Paint& paint) override;
  void drawPaint(const Paint& paint) override;
  void drawImage(const Image::Ptr& image, float x, float y, const SamplingOptions& sampling,
                 const Paint* paint) override;
  void drawImageRect(const Image::Ptr& image, const Rect& src, const Rect& dst,
                     const SamplingOptions& sampling, const Paint* paint,
                     SrcRectConstraint constraint) override;
  void drawImageRect(const Image::Ptr& image, const Rect& dst, bool highQuality,
                     const Paint* paint) override;
  void drawImageRect(const Image::Ptr& image, const Rect& dst, const SamplingOptions& sampling,
                     const Paint* paint) override;
  // For an image 30 pixels wide with a centre from 10 to 20, drawn 100 wide, the outer columns
  // stay 10 each and the middle one stretches from 10 to 80.
  void drawImageNine(const Image::Ptr& image, const RECT& center, const Rect& dst,
                     const Paint* paint) override;
  // The length counts bytes, not characters: an accented letter such as U+00E9 takes two. The y of
  // the origin is the baseline, so letters stand above it and descenders hang below.
  void drawSimpleText(const void* text, size_t byteLength, const Point& origin,
                      const Font::Ptr& font, const Paint& paint) override;
  void translate(float dx, float dy) override;
  void scale(float sx, float sy) override;
  void rotate(float degrees, float px, float py) override;
  void rotate(float degrees) override;
  void skew(float sx, float sy) override;
  void concat(const Matrix::Ptr& matrix) override;
  void setMatrix(const Matrix::Ptr& matrix) override;
  void resetMatrix() override;
  Matrix::Ptr getTotalMatrix() const override;
  void clipRect(const Rect& r, ClipOp op) override;
  void clipRect(const RECT& r, ClipOp op) override;
  void clipRRect(const RRect::Ptr& rrect, ClipOp op, bool antiAlias) override;
  void clipPath(const Path::Ptr& path, bool antiAlias) override;
  void clipPath(const Path::Ptr& path, ClipOp op) override;
  void clipPath(const Path::Ptr& path, ClipOp op, bool antiAlias) override;
  // Device coordinates mean the current matrix is not applied: a translate by 10 beforehand leaves
  // the region's edges where they were.
  void clipRegion(const Region::Ptr& region, ClipOp op) override;
  // Device bounds of 10 to 50 grow to 9 to 51, and under a scale of 2 map back to 4.5 to 25.5. The
  // result is therefore larger than the real clip: good for skipping work, not for exact layout.
  Rect getLocalClipBounds() const override;
  void save() override;
  void restore() override;
  ImageInfo imageInfo() const override;
  Image::Ptr makeImageSnapshot() const override;

 private:
  // Takes a reference, so an empty Path::Ptr has to be dealt with before the call.
  void drawShape(const detail::PathData& path, const Paint& paint);
  // Both rectangles come by value, so changes made to them inside do not reach the caller.
  void drawImageArea(const Image::Ptr& image, Rect src, Rect dst, const SamplingOptions& sampling,
                     const Paint* paint, bool strict);
  // As with drawShape, the reference leaves no room for an empty Matrix::Ptr; callers settle that
  // case first.
  void preConcat(const detail::M33& m);

  // Owned by this canvas alone and destroyed with it.
  std::unique_ptr<detail::Device> device_;
};

}  // namespace qvr
