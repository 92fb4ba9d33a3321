/*
 * Turns a document's outcome from a run into the mark and tooltip that the document list shows,
 * and draws each mark as a small picture. shown_outcome chooses the mark from the outcome's kind
 * and, for a known form, from its failed-check count. mark_picture paints a filled disc in the
 * mark's colour with a white sign over it, on a pixmap of doubled density that the icon then
 * carries.
 */
#include "app/outcome_mark.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vers::app {

namespace {

// Form codes and failure texts come as UTF-8 bytes, and fromStdString reads them as UTF-8.
QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

// Drawn twice as fine as shown, so that the mark stays sharp on a screen
// of double density.
constexpr int kFineness = 2;

}  // namespace

ShownOutcome shown_outcome(const verify::DocumentOutcome& outcome) {
  using Kind = verify::DocumentOutcome::Kind;
  switch (outcome.kind) {
    case Kind::Known:
      // A known form counts as free of errors only with zero failed checks. For example, 3 failed
      // with 1 not computed gives FailedChecks, and the tooltip ends with both counts.
      if (outcome.failed_checks == 0)
        return {OutcomeMark::NoErrors,
                QStringLiteral("Форма %1: ошибки в документе не найдены").arg(text(outcome.code))};
      {
        QString tooltip =
            QStringLiteral("Форма %1: не выполнено проверок: %2").arg(text(outcome.code)).arg(outcome.failed_checks);
        // a check whose result could not be computed counts as failed, and says so
        if (outcome.not_computed_checks > 0)
          tooltip += QStringLiteral(", из них не вычислено: %1").arg(outcome.not_computed_checks);
        return {OutcomeMark::FailedChecks, tooltip};
      }
    case Kind::CodeNotAccepted:
      return {OutcomeMark::UnknownForm,
              QStringLiteral("Неизвестный документ: код формы «%1» не из списка известных форм")
                  .arg(text(outcome.code))};
    // CodeUnread leaves the switch, and so does any kind not listed above; both end as NotRead
    // below.
    case Kind::CodeUnread:
      break;
  }
  QString tooltip = QStringLiteral("Неизвестный документ: код формы не прочитан");
  // The failure text is appended after a colon only when there is one; otherwise the tooltip stops
  // at the general sentence.
  if (!outcome.failure.empty()) tooltip += QStringLiteral(": ") + text(outcome.failure);
  return {OutcomeMark::NotRead, tooltip};
}

// A coloured disc with a white sign: a tick, a cross, a question mark or a
// dash.
QIcon mark_picture(OutcomeMark mark, int size) {
  // The pixmap is size×kFineness pixels each way, but the device pixel ratio makes painters and
  // icons treat it as size logical pixels. For example, size 16 gives 32×32 pixels drawn in
  // 16-unit coordinates.
  QPixmap picture(size * kFineness, size * kFineness);
  picture.setDevicePixelRatio(kFineness);
  // The pixmap is filled transparent so that the corners outside the disc stay clear.
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;

  QColor disc;
  switch (mark) {
    case OutcomeMark::NoErrors: disc = QColor(0x2e, 0x8b, 0x3a); break;
    case OutcomeMark::FailedChecks: disc = QColor(0xc6, 0x28, 0x28); break;
    case OutcomeMark::UnknownForm: disc = QColor(0xe0, 0x8a, 0x00); break;
    case OutcomeMark::NotRead: disc = QColor(0x75, 0x75, 0x75); break;
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(disc);
  painter.drawEllipse(QRectF(0, 0, s, s));

  // The pen width scales with the mark: s/7 is about 2.3 for size 16. Round caps let very short
  // strokes look like dots.
  painter.setPen(QPen(Qt::white, s / 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  QPainterPath sign;
  switch (mark) {
    case OutcomeMark::NoErrors:
      sign.moveTo(0.27 * s, 0.52 * s);
      sign.lineTo(0.44 * s, 0.70 * s);
      sign.lineTo(0.74 * s, 0.32 * s);
      break;
    case OutcomeMark::FailedChecks:
      sign.moveTo(0.32 * s, 0.32 * s);
      sign.lineTo(0.68 * s, 0.68 * s);
      sign.moveTo(0.68 * s, 0.32 * s);
      sign.lineTo(0.32 * s, 0.68 * s);
      break;
    case OutcomeMark::UnknownForm:
      sign.moveTo(0.36 * s, 0.38 * s);
      sign.cubicTo(0.36 * s, 0.18 * s, 0.66 * s, 0.18 * s, 0.64 * s, 0.38 * s);
      sign.cubicTo(0.62 * s, 0.50 * s, 0.50 * s, 0.50 * s, 0.50 * s, 0.60 * s);
      // The question mark's dot is a stroke a hundredth of s long; the pen's round cap turns it
      // into a round dot.
      sign.moveTo(0.50 * s, 0.76 * s);
      sign.lineTo(0.50 * s, 0.77 * s);
      break;
    case OutcomeMark::NotRead:
      sign.moveTo(0.28 * s, 0.50 * s);
      sign.lineTo(0.72 * s, 0.50 * s);
      break;
  }
  painter.drawPath(sign);
  // The painter is ended before the pixmap is handed to the icon, so no painting is still open on
  // it.
  painter.end();
  return QIcon(picture);
}

}  // namespace vers::app
