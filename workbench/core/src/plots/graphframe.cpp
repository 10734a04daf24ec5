/*
 * Builds a chart description for one basin and data type: a history step line, an outlook median,
 * three probability bands, optional monthly record lines, and annotations such as ticks, month
 * labels, datum and regulation lines, the forecast-start line and a legend. MakePlot stores the
 * request and computes point counts. BuildPlot then resets Graph, decides on record lines, sets
 * the titles, calls SetUpAxes, sizes null-filled series and, for monthly steps only, fills them
 * through MonthPlot, which also places the legend. SyncViewWithPlotInfo applies the colours and
 * line styles from PI last. Each annotation goes through add, which stamps the current role_ and
 * advances a counter the caller holds.
 */
#include "tarv/plots/graphframe.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "basin/fcstutil.h"
#include "tarv/common/bsnnm.h"
#include "tarv/common/fcstutil.h"
#include "tarv/common/mydates.h"
#include "basin/vorneutil_text.h"

namespace tarv {

namespace {

using vorneutil::sametextnocase;

// Level types get a 0.1-step axis in ComputeYAxisLimitsAndStepSize, datum lines in MonthPlot and
// the MHU title in BuildPlot.
bool islevel(TDataType t) { return t == TDataType::meanlevel || t == TDataType::eomlevel; }

// The history label of the part labels and the legend: flows that the
// system observes rather than simulates.
std::string histlabel(TDataType t, std::string_view bsn, bool mhuobserved) {
  if (t == TDataType::outflow && sametextnocase(bsn, "SUP")) return "Observed";
  // Inflow to any Michigan-Huron part is observed; inflow to MHU itself only when mhuobserved is
  // set. The legend passes true and the part label passes false, so an MHU inflow plot says
  // Observed in the legend but shows the history type string over the history part.
  if (t == TDataType::inflow && (::fcstutil::michiganhuronpart(bsn) || (mhuobserved && sametextnocase(bsn, "MHU")))) {
    return "Observed";
  }
  // Every other case takes the plain history text for the type.
  return HistTypeString(t);
}

// Sets how the axis ends are pinned. fromzero puts the bottom at zero. signfollowing pins zero on
// the far side when all data share a sign. unadjusted rounds both ends out to whole steps.
enum class Group { fromzero, signfollowing, unadjusted };

// Every type not listed falls to unadjusted, including levels and flows. Levels are handled on
// their own before the group is used.
Group groupof(TDataType t) {
  switch (t) {
    case TDataType::runoff_lake:
    case TDataType::runoff_land:
    case TDataType::precip_lake:
    case TDataType::precip_land:
    case TDataType::precip_basn:
    case TDataType::precip_nbs:
    case TDataType::vaporpressure:
    case TDataType::windspeed:
    case TDataType::cloudcover:
    case TDataType::icearea:
    case TDataType::lakeheat:
    case TDataType::soilmoisture:
    case TDataType::groundwater:
    case TDataType::srfcmoist:
    case TDataType::snowpack:
    case TDataType::totalmoisture: return Group::fromzero;
    case TDataType::evaporation:
    case TDataType::nbs:
    case TDataType::watertemp:
    case TDataType::lakeairtemp:
    case TDataType::shortwave:
    case TDataType::reflected:
    case TDataType::longwave:
    case TDataType::latent:
    case TDataType::sensible:
    case TDataType::surfaceflux:
    case TDataType::icetemp: return Group::signfollowing;
    default: return Group::unadjusted;
  }
}

// The smallest I >= 1 for which ok(I) holds, where ok is monotone in I and
// first holds near guess: computed, not searched step by step, so that it
// ends for any finite guess.
template <class Ok>
double smallestI(double guess, Ok ok) {
  // A NaN or infinite guess starts at 1, and a finite one is rounded up and held at 1 or more.
  // Example: guess 3.2 starts at 4 and drops to 3 if ok(3) holds.
  double i = std::isfinite(guess) ? std::max(1.0, std::ceil(guess)) : 1.0;
  // Up to four steps down undo a guess that rounding pushed too high.
  for (int k = 0; k < 4 && i > 1.0 && ok(i - 1.0); ++k) i -= 1.0;
  // Up to four steps up cover a guess that fell short, so ok is called at most ten times.
  for (int k = 0; k < 4 && !ok(i); ++k) i += 1.0;
  return i;
}

}  // namespace

// ---- Tables ------------------------------------------------------------------------------

TChartLine MyPlotLineTypeToSubsetLineType(TMyPlotLineType T) {
  // Unlisted values, such as LT_Undefined, fall back to thin solid.
  switch (T) {
    case TMyPlotLineType::LT_Thin: return TChartLine::ThinSolid;
    case TMyPlotLineType::LT_Medium: return TChartLine::MediumSolid;
    case TMyPlotLineType::LT_Thick: return TChartLine::ThickSolid;
    case TMyPlotLineType::LT_ExtraThick: return TChartLine::ExtraThickSolid;
    case TMyPlotLineType::LT_MedThin: return TChartLine::MediumThinSolid;
    case TMyPlotLineType::LT_MedThick: return TChartLine::MediumThickSolid;
    case TMyPlotLineType::LT_Dash: return TChartLine::Dash;
    case TMyPlotLineType::LT_Dot: return TChartLine::Dot;
    case TMyPlotLineType::LT_DashDot: return TChartLine::DashDot;
    case TMyPlotLineType::LT_DashDotDot: return TChartLine::DashDotDot;
    default: return TChartLine::ThinSolid;
  }
}

// Coarser than the series table: only thin and thick keep their weight among the solid styles.
// Medium, medium-thin, medium-thick, extra-thick and undefined all become medium solid.
TChartLine MyPlotLineTypeToAnnotationLineType(TMyPlotLineType T) {
  switch (T) {
    case TMyPlotLineType::LT_Thin: return TChartLine::ThinSolid;
    case TMyPlotLineType::LT_Thick: return TChartLine::ThickSolid;
    case TMyPlotLineType::LT_Dash: return TChartLine::Dash;
    case TMyPlotLineType::LT_Dot: return TChartLine::Dot;
    case TMyPlotLineType::LT_DashDot: return TChartLine::DashDot;
    case TMyPlotLineType::LT_DashDotDot: return TChartLine::DashDotDot;
    default: return TChartLine::MediumSolid;
  }
}

// An empty name fails as well as one longer than MaxExportNameLength.
bool ExportNameFits(std::string_view FileName) {
  return !FileName.empty() && FileName.size() <= MaxExportNameLength;
}

// Codes are matched without regard to case, and all Michigan-Huron parts share one value. Any
// other code gives 0.
float ChartDatum(std::string_view Bsn) {
  if (sametextnocase(Bsn, "SUP")) return 183.2f;
  if (::fcstutil::michiganhuronpart(Bsn)) return 176.0f;
  if (sametextnocase(Bsn, "STC")) return 174.4f;
  if (sametextnocase(Bsn, "ERI")) return 173.5f;
  return 0.0f;
}

// ---- Y axis --------------------------------------------------------------------------------

double YStepForRange(float Range) {
  // A fifth of the range aims at about five steps. Ranges above 1 and up to 5 use step 1.
  double step = static_cast<double>(Range / 5.0f);
  if (Range > 1.0f && Range <= 5.0f) step = 1.0;
  static constexpr std::array<double, 30> list{1,   2,   3,   4,   5,    10,   15,   20,   25,   30,
                                               40,  50,  60,  75,  100,  125,  150,  200,  250,  300,
                                               400, 500, 750, 1000, 1500, 2000, 2500, 3000, 4000, 5000};
  // Snaps the raw step up to the next table entry. Example: range 37 gives 7.4, which lies between
  // 5 and 10, so the step is 10. A step equal to an entry, below 1 or above 5000 passes through
  // unchanged, so range 1 keeps 0.2.
  for (std::size_t k = 0; k + 1 < list.size(); ++k) {
    if (list[k] < step && step < list[k + 1]) step = list[k + 1];
  }
  return step;
}

// The caller's YMin and YMax already carry their 5 % margins. The outputs are the axis bottom, the
// axis top and the grid step, set by the data type's group and by the sign of the data.
void ComputeYAxisLimitsAndStepSize(TDataType DataType, double YMin, double YMax, double& YaxMin,
                                   double& YaxMax, double& YStep) {
  Group g = groupof(DataType);
  // A plot without any value (the data range still at its crossed
  // sentinels) is drawn as a flat range at zero.
  if (!(YMin <= YMax) || !std::isfinite(YMin) || !std::isfinite(YMax)) YMin = YMax = 0.0;
  // A quantity drawn from zero whose data go below it follows its sign. The
  // data's own minimum has the sign of YMin + 0.05 x YMax (the margins are
  // 5 % each way): a minimum of zero stays drawn from zero.
  if (g == Group::fromzero && YMin + 0.05 * YMax < 0) g = Group::signfollowing;
  // Before any group rule, the axis reaches 5 % of the span below the data and 10 % above it.
  const double R = std::fabs(YMax - YMin);
  YaxMin = YMin - 0.05 * R;
  YaxMax = YMax + 0.1 * R;
  if (g == Group::fromzero) {
    YaxMin = 0.0;
  } else if (g == Group::signfollowing) {
    if (YMin > 0 && YMax > 0) YaxMin = 0.0;
    if (YMin < 0 && YMax < 0) YaxMax = 0.0;
  }
  // Positive data never get a negative axis bottom.
  if (YMin > 0 && YaxMin < 0) YaxMin = 0.0;
  // Undoes the zero top of negative data when the 10 % margin passes zero. Example: data −10 to
  // −0.5 gives R 9.5 and a top of 0.45, not 0.
  if (YMax + 0.1 * R > YaxMax) YaxMax = YMax + 0.1 * R;

  // YStepForRange works in float, so the span is narrowed here.
  const auto range = static_cast<float>(YaxMax - YaxMin);
  YStep = YStepForRange(range);
  // A flat, empty or reversed range has no step of its own.
  if (!(YStep > 0.0) || !std::isfinite(YStep)) YStep = 1.0;

  // Levels drop the limits above. The bottom is floored to the tenth below YMin, and the top is
  // one tenth past the first tenth reaching YMax. Example: 176.23 to 176.87 gives bottom 176.2 and
  // n 7, since 176.9 ≥ 176.87 but 176.8 is not, so the top is 177.0.
  if (islevel(DataType)) {
    YStep = 0.1;
    YaxMin = std::floor(YMin * 10.0) * 0.1;
    const double base = YaxMin;
    const double n = smallestI((YMax - base) / 0.1, [&](double i) { return base + 0.1 * i >= YMax; });
    YaxMax = YaxMin + 0.1 * (n + 1.0);
    return;
  }

  if (g == Group::unadjusted) {
    // Limits left free (over-land air temperature, flows, supply): whole
    // steps of a round size, so that every number on the axis is round.
    if (YStep < 1.0) YStep = RoundStepUp(YStep);
    // The 1e-9 keeps an end already on a step from moving a whole step outward through rounding
    // error. Example: step 0.3 first becomes 0.5.
    YaxMin = std::floor(YaxMin / YStep + 1e-9) * YStep;
    YaxMax = std::ceil(YaxMax / YStep - 1e-9) * YStep;
  } else if (g == Group::fromzero) {
    // The top becomes the first whole step reaching the data maximum, which replaces the 10 %
    // margin. Example: YMax 23 with step 5 gives 25.
    const double i = smallestI(YMax / YStep, [&](double k) { return k * YStep >= YMax; });
    YaxMax = i * YStep;
  } else {
    // Whole steps counted from the end that stays put (zero, or the margin
    // beyond the data), as many as reach past the data's other end.
    if (YMin >= 0 && YMax >= 0) {
      const double top = YaxMax, bottom = YaxMin;
      const double i = smallestI((top - std::max(0.0, YMin)) / YStep, [&](double k) {
        return top - k * YStep <= 0 || top - k * YStep <= YMin;
      });
      const double span = smallestI((YMax - bottom) / YStep, [&](double k) { return bottom + k * YStep >= YMax; });
      YaxMax = YaxMin + std::max(i, span) * YStep;
    }
    // Mirror of the positive case: the top stays put and the bottom moves to a whole number of
    // steps below it.
    if (YMin <= 0 && YMax <= 0) {
      const double bottom = YaxMin, top = YaxMax;
      const double i = smallestI((std::min(0.0, YMax) - bottom) / YStep, [&](double k) {
        return bottom + k * YStep >= 0 || bottom + k * YStep >= YMax;
      });
      const double span = smallestI((top - YMin) / YStep, [&](double k) { return top - k * YStep <= YMin; });
      YaxMin = YaxMax - std::max(i, span) * YStep;
    }
    // Both ends become whole multiples of the step from zero, so zero falls on a grid line.
    // Example: top 7.3 and bottom −3.1 with step 2 become 8 and −4. Data touching zero pass more
    // than one of these tests, and the branches run in turn, each on the limits the one before
    // left.
    if (YMin <= 0 && YMax >= 0) {
      const double top = YaxMax;
      const double i = smallestI(top / YStep, [&](double k) { return top - k * YStep <= 0; });
      YaxMax = i * YStep;
      const double bottom = YaxMin;
      const double j = smallestI(-bottom / YStep, [&](double k) { return bottom + k * YStep >= 0; });
      YaxMin = -j * YStep;
    }
  }
  // A flat range still gets one step of height.
  if (!(YaxMax > YaxMin)) YaxMax = YaxMin + YStep;
}

double RoundStepUp(double Step) {
  if (!(Step > 0.0) || !std::isfinite(Step)) return 1.0;
  const double decade = std::pow(10.0, std::floor(std::log10(Step)));
  for (const double m : {1.0, 2.0, 2.5, 5.0}) {
    if (Step <= m * decade * (1.0 + 1e-9)) return m * decade;
  }
  // Reached above five times the decade. Example: 0.7 gives 1.0.
  return 10.0 * decade;
}

// ---- The frame ---------------------------------------------------------------------------------

TGFrame::TGFrame(std::string BsnnmDir_, OverLakeCodeReader ReadOption)
    : BsnnmDir(std::move(BsnnmDir_)), readoption_(std::move(ReadOption)) {
  // With no reader given, GetOverLakeCode is used, so header() has a reader to pass to the type
  // strings.
  if (!readoption_) {
    readoption_ = [](const std::string& f, std::string& o) { return GetOverLakeCode(f, o); };
  }
  // These defaults stand until UpdateWithNewCfg replaces PI as a whole.
  PI.LakeName = "AAA";
  PI.TimeInt = TDataInterval::monthly;
  PI.DataType = TDataType::runoff_lake;
  PI.NewWindow = false;
  PI.NWLeft = 50;
  PI.NWTop = 50;
  PI.NWHeight = 400;
  PI.NWWidth = 500;
  PI.ColorDesk = 0;
  PI.ColorBG = 0xFFFFFF;
  PI.ColorHist = 0;
  PI.Color50P = 0x800000;
  PI.ColorRec = 0x00FF00;
  PI.ColorAvg = 0x0000FF;
  PI.ColorReg = 0x800080;
  PI.ColorCD = 0x800080;
  PI.ColorFSD = 0x800000;
  const std::array<TColor, 9> otlk{0xFFC0C0, 0x80FFFF, 0xC0C080, 0x6060FF, 0xFF6060,
                                   0x808080, 0xFF9090, 0x60D0D0, 0xFF80FF};
  // ColorOtlk is filled from index 1 to 9, and index 0 is left as it was.
  for (int i = 1; i <= 9; ++i) PI.ColorOtlk[i] = otlk[static_cast<std::size_t>(i - 1)];
  PI.LineStyleHist = TMyPlotLineType::LT_Medium;
  PI.LineStyleMedian = TMyPlotLineType::LT_Medium;
  PI.LineStyleRecord = TMyPlotLineType::LT_Medium;
  PI.LineStyleLTMean = TMyPlotLineType::LT_Thin;
  PI.FontTitleName = "Arial";
  PI.FontLabelName = "Arial";
}

// Restyles the existing series without rebuilding them. Annotations keep the colours they were
// drawn with.
void TGFrame::UpdateWithNewCfg(const CfgPlot& Cfg) {
  PI = Cfg.PlotInfo;
  SyncViewWithPlotInfo();
}

void TGFrame::SyncViewWithPlotInfo() {
  // An undefined style gets a default. The record default here is thin, while the constructor sets
  // medium.
  if (PI.LineStyleHist == TMyPlotLineType::LT_Undefined) PI.LineStyleHist = TMyPlotLineType::LT_Medium;
  if (PI.LineStyleMedian == TMyPlotLineType::LT_Undefined) PI.LineStyleMedian = TMyPlotLineType::LT_Medium;
  if (PI.LineStyleRecord == TMyPlotLineType::LT_Undefined) PI.LineStyleRecord = TMyPlotLineType::LT_Thin;
  if (PI.LineStyleLTMean == TMyPlotLineType::LT_Undefined) PI.LineStyleLTMean = TMyPlotLineType::LT_Thin;
  Graph.DeskColor = PI.ColorDesk;
  Graph.BackColor = PI.ColorBG;
  Graph.LabelFont = PI.FontLabelName;
  Graph.TitleFont = PI.FontTitleName;
  auto& s = Graph.Series;
  // Only BuildPlot creates series, and it always makes at least eight. Before that, only the frame
  // colours and fonts change.
  if (s.size() < 8) return;
  s[0].Color = PI.ColorHist;
  s[0].Line = MyPlotLineTypeToSubsetLineType(PI.LineStyleHist);
  s[1].Color = PI.Color50P;
  s[1].Line = MyPlotLineTypeToSubsetLineType(PI.LineStyleMedian);
  // Series 2–7 pair up as the low and high bounds of three bands. The outer pairs (2–3 and 6–7)
  // take outlook colour 1, the middle pair takes colour 2, and bars carry no line style.
  for (std::size_t k = 2; k < 8; ++k) {
    s[k].Color = PI.ColorOtlk[k < 4 || k >= 6 ? 1 : 2];
    s[k].Line.reset();
  }
  // Series 8–10 are record max, min and mean in the record colour. The mean takes the long-term
  // mean style.
  if (DoRecordLines && s.size() >= 11) {
    for (std::size_t k = 8; k < 11; ++k) s[k].Color = PI.ColorRec;
    s[8].Line = MyPlotLineTypeToSubsetLineType(PI.LineStyleRecord);
    s[9].Line = MyPlotLineTypeToSubsetLineType(PI.LineStyleRecord);
    s[10].Line = MyPlotLineTypeToSubsetLineType(PI.LineStyleLTMean);
  }
}

void TGFrame::ComputeNumPoints() {
  using namespace FcstUtil;
  // H is the first history day, S the forecast start and E the outlook end, all as day sequence
  // numbers. History runs to the day before S.
  const int32_t H = HistSSeq, S = OtlkSSeq, E = OtlkESeq;
  // The part of the period holding S that precedes it.
  const auto within = [&](int32_t P, int32_t Q) {
    // The share of period P..Q that lies before S. Example: a 30-day month with S falling 15 days
    // after P gives 15/30 = 0.5, so the line stands halfway into that month.
    return static_cast<double>(S - P) / static_cast<double>(Q - P + 1);
  };
  // The whole periods in a range of days, and the first and last day of the
  // period holding S (S itself for days and weeks: the line stands at the
  // period's start).
  int32_t (*count)(int32_t, int32_t) = GetNumberOfFullYears;
  // Daily and weekly steps keep P = Q = S, so within gives 0.
  int32_t P = S, Q = S;
  switch (TimeStep) {
    case TDataInterval::daily:
      count = [](int32_t First, int32_t Last) { return Last - First + 1; };
      break;
    case TDataInterval::weekly:
      count = GetNumberOfFullWeeks;
      break;
    case TDataInterval::qtrmonthly:
      count = GetNumberOfFullQtrMons;
      AdjustToStartOfQtrMonth(P);
      AdjustToEndOfQtrMonth(Q);
      break;
    case TDataInterval::monthly:
      count = GetNumberOfFullMonths;
      AdjustToStartOfMonth(P);
      AdjustToEndOfMonth(Q);
      break;
    // Any other interval counts full years and uses the calendar year holding S.
    default: {
      int32_t d = 0, m = 0, y = 0;
      SequenceDate(d, m, y, S);
      DateSequence(1, 1, y, P);
      DateSequence(31, 12, y, Q);
      break;
    }
  }
  NumTotalPoints = count(H, E);
  NumHistPoints = count(H, S - 1);
  // The line stands after the whole history periods, shifted by S's place inside its own period.
  FcstStartDateLinePos = NumHistPoints + within(P, Q);
  NumOtlkPoints = NumTotalPoints - NumHistPoints;
}

float TGFrame::hist(int i) const {
  // Without data, every point reads as the array's out-of-range marker.
  return data_ == nullptr ? TMyArrayOfSingle::OutOfRange : data_->HData[static_cast<std::size_t>(DTNum)].Get(i);
}

float TGFrame::rec(const std::array<TMyArrayOfSingle, TPlotData::NumSlots>& fam, int month0) const {
  // Reads the DTNum slot of the given family at a zero-based month. It does not use data_.
  return fam[static_cast<std::size_t>(DTNum)].Get(month0);
}

bool TGFrame::incms() const {
  // Only types ordered before watertemp in TDataType are shown in cms, and only when the data say
  // so.
  return data_ != nullptr && data_->NBS_In_CMS && static_cast<int>(DataType) < static_cast<int>(TDataType::watertemp);
}

std::string TGFrame::header() const {
  // The axis names the unit of what it draws: a table in cms gives the
  // water balance in cms.
  if (incms()) {
    return DataTypeString(DataType, BsnnmDir, readoption_) + " (" +
           UnitTypeAbbrev(TUnitType::CubicMetersPerSecond) + ")";
  }
  return DataTypeStringHdr(DataType, BsnnmDir, readoption_);
}

void TGFrame::MakePlot(const TPlotData& Data, TDataType DType, TDataInterval TimeInt, int DTypeNum,
                       std::string_view Lk3, int32_t SSeqHist, int32_t SSeqOtlk, int32_t ESeqOtlk) {
  NextGraphAnnotationIndex = 0;
  NextVertAnnotationIndex = 0;
  DataType = DType;
  // An index outside the slot range is pulled to the nearest slot. Example: −1 selects slot 0.
  DTNum = std::clamp(DTypeNum, 0, TPlotData::NumSlots - 1);
  TimeStep = TimeInt;
  Bsn = std::string(Lk3);
  HistSSeq = SSeqHist;
  OtlkSSeq = SSeqOtlk;
  OtlkESeq = ESeqOtlk;
  // Must run before BuildPlot, because SetUpAxes, MonthPlot and the legend read the point counts.
  ComputeNumPoints();
  // Only the address is stored. hist, rec and incms read through it afterwards.
  data_ = &Data;
  BuildPlot();
}

void TGFrame::BuildPlot() {
  // Discards earlier series and annotations. MakePlot resets the annotation counters.
  Graph = TGraphDescription{};
  Graph.DeskColor = PI.ColorDesk;
  Graph.BackColor = PI.ColorBG;
  const auto slot = static_cast<std::size_t>(DTNum);

  // Record limits are monthly totals in millimetres: they have no place on
  // an axis in cms.
  DoRecordLines = TimeStep == TDataInterval::monthly && !incms();
  // A value below −998, or NaN, in any month of max, min or mean turns off all record lines.
  for (const auto* fam : {&data_->RecMax, &data_->RecMin, &data_->RecAvg}) {
    for (int m = 0; m < 12; ++m) {
      if (!((*fam)[slot].Get(m) >= -998.0f)) DoRecordLines = false;
    }
  }
  // Three bands need four boundary probabilities, one per boundary row.
  NumOutlooksToDraw = 3;
  OtlkBarProbs.assign(4, 0);
  // Eight series, or eleven with record lines.
  const int nseries = 2 * NumOutlooksToDraw + 2 + (DoRecordLines ? 3 : 0);

  // Titles.
  const bool mhu = (islevel(DataType) || DataType == TDataType::inflow || DataType == TDataType::outflow ||
                    DataType == TDataType::totalsupply) &&
                   ::fcstutil::michiganhuronpart(Bsn);
  Graph.MainTitle = LakeString(mhu ? std::string_view("MHU") : std::string_view(Bsn)) + " " + header();
  int32_t d = 0, m = 0, y = 0;
  SequenceDate(d, m, y, OtlkSSeq);
  Graph.SubTitle = "Forecast Start Date: " + MonthNameFull(m) + " " + std::to_string(d) + ", " + std::to_string(y);
  Graph.TitleFont = PI.FontTitleName;
  Graph.LabelFont = PI.FontLabelName;

  // Must follow the record-line decision, because SetUpAxes reads DoRecordLines. It also appends
  // the tick annotations.
  SetUpAxes();

  // Series, every value null.
  const auto points = static_cast<std::size_t>(std::max(0, NumTotalPoints + 1));
  Graph.Series.resize(static_cast<std::size_t>(nseries));
  for (int k = 0; k < nseries; ++k) {
    auto& s = Graph.Series[static_cast<std::size_t>(k)];
    // Series 0–1 are step lines, 2–7 high-low bars, and 8 on high-low-close.
    s.Kind = k < 2 ? TSeriesKind::StepLine : k < 8 ? TSeriesKind::HighLowBar : TSeriesKind::HighLowClose;
    s.X.assign(points, GraphNullValue);
    s.Y.assign(points, GraphNullValue);
  }

  // Bar boundaries and the median.
  const TMy2DArrayOfSingle& od = data_->OData[slot];
  // Rows 0, 2, 6 and 8 of the outlook table are the band boundaries and row 4 is the median. The
  // probabilities come from the same rows.
  const std::array<int, 4> rows{0, 2, 6, 8};
  const int cols = od.GetCols();
  std::vector<std::vector<float>> bars(4, std::vector<float>(static_cast<std::size_t>(std::max(0, cols))));
  std::vector<float> median(static_cast<std::size_t>(std::max(0, cols)));
  for (std::size_t r = 0; r < 4; ++r) {
    for (int c = 0; c < cols; ++c) bars[r][static_cast<std::size_t>(c)] = od.Get(rows[r], c);
    OtlkBarProbs[r] = data_->OtlkProbValues.Get(rows[r]);
  }
  for (int c = 0; c < cols; ++c) median[static_cast<std::size_t>(c)] = od.Get(4, c);

  // Only monthly plots fill their series. Other intervals keep null values.
  if (TimeStep == TDataInterval::monthly) MonthPlot(median, bars);
  SyncViewWithPlotInfo();
}

void TGFrame::SetUpAxes() {
  const int NH = NumHistPoints, NO = NumOtlkPoints;
  const auto slot = static_cast<std::size_t>(DTNum);
  // Data range.
  double YMin = hist(0), YMax = hist(0);
  // A null first history value starts from crossed sentinels, so the first real value replaces
  // both. With no values at all they stay crossed, and ComputeYAxisLimitsAndStepSize draws a flat
  // range at zero.
  if (GraphNullValue >= hist(0)) {
    YMin = 9000000000.0;
    YMax = -9000000000.0;
  }
  for (int i = 0; i < NH; ++i) {
    const double v = hist(i);
    if (v > GraphNullValue) {
      YMin = std::min(YMin, v);
      YMax = std::max(YMax, v);
    }
  }
  const TMy2DArrayOfSingle& od = data_->OData[slot];
  // All nine outlook rows count, across the outlook columns.
  for (int r = 0; r < 9; ++r) {
    for (int c = 0; c < NO; ++c) {
      const double v = od.Get(r, c);
      if (v > GraphNullValue) {
        YMin = std::min(YMin, v);
        YMax = std::max(YMax, v);
      }
    }
  }
  // Record max and min widen the range. Values at or below −9999.8 are skipped.
  if (TimeStep == TDataInterval::monthly && DoRecordLines) {
    for (int m = 0; m < 12; ++m) {
      for (const double v : {double{rec(data_->RecMax, m)}, double{rec(data_->RecMin, m)}}) {
        if (v > -9999.8) {
          YMin = std::min(YMin, v);
          YMax = std::max(YMax, v);
        }
      }
    }
  }
  // Superior levels always span 182.7 to 183.87, which takes in the heights where MonthPlot writes
  // the regulation-limit labels.
  if (sametextnocase(Bsn, "SUP") && islevel(DataType)) {
    if (182.7 < YMin) YMin = 182.7;
    if (183.87 > YMax) YMax = 183.87;
  }
  YMax = YMax + 0.05 * (YMax - YMin);
  // Uses the widened YMax, so the bottom margin is 5 % of the new span. Example: 10 to 20 becomes
  // 9.475 to 20.5.
  YMin = YMin - 0.05 * (YMax - YMin);

  double YaxMin = 0, YaxMax = 0, YStep = 0;
  ComputeYAxisLimitsAndStepSize(DataType, YMin, YMax, YaxMin, YaxMax, YStep);
  Graph.YAxis = TGraphAxis{YaxMin, YaxMax, YStep, header(), true};

  // X axis.
  TGraphAxis& x = Graph.XAxis;
  x.Title.clear();
  x.GridNumbers = false;
  // Daily axes count day sequence numbers in 30-day steps. Weekly and quarter-monthly axes count
  // points in steps of 4. Others take one step per point.
  switch (TimeStep) {
    case TDataInterval::daily:
      x.Min = OtlkSSeq - NH;
      x.Max = OtlkSSeq + NO - 1;
      x.Step = 30;
      break;
    case TDataInterval::weekly:
    case TDataInterval::qtrmonthly:
      x.Min = 0;
      x.Max = NH + NO;
      x.Step = 4;
      break;
    default:
      x.Min = 0;
      x.Max = NH + NO;
      x.Step = 1;
      break;
  }

  // Tick marks: short two-point polylines on the x axis.
  const double Y1 = YaxMin, Y2 = Y1 + 0.02 * (YaxMax - YaxMin);
  // Starting at k = 1 skips a tick on x.Min, and the loop stops short of x.Max.
  for (int k = 1;; ++k) {
    const double xt = x.Min + k * x.Step;
    if (!(xt < x.Max)) break;
    add({xt, Y1, TAnnotationKind::PolyStart, TChartLine::ThinSolid, 0, "", TAnnotationRole::XTick, 0},
        NextGraphAnnotationIndex);
    add({xt, Y2, TAnnotationKind::PolyEnd, TChartLine::ThinSolid, 0, "", TAnnotationRole::XTick, 0},
        NextGraphAnnotationIndex);
  }

  // Month labels at January, April, July and October.
  if (TimeStep == TDataInterval::monthly) {
    int32_t hd = 0, sm = 0, sy = 0, fd = 0, fm = 0, fy = 0;
    SequenceDate(hd, sm, sy, HistSSeq);
    SequenceDate(fd, fm, fy, OtlkSSeq);
    Graph.FirstMonth = sm;
    Graph.FirstYear = sy;
    const int first = static_cast<int>(std::trunc(x.Min));
    for (int i = first; i < x.Max; ++i) {
      // mi is the zero-based month of point i. Example: a November start gives mi 0 (January) at i
      // = 2, with yi the next year. Labels show only quarter months and skip the forecast-start
      // month.
      const int mi = (sm + i - 1) % 12;
      const int yi = sy + (sm + i - 1) / 12;
      if (mi % 3 != 0 || mi == fm - 1) continue;
      std::string text = "|h" + MonthCode3(mi + 1);
      if (mi == 0) {
        const std::string year = std::to_string(yi);
        // January labels carry the last two digits of a four-digit year.
        text += " " + (year.size() >= 4 ? year.substr(2, 2) : year);
      }
      double xt = i + 0.5;
      // Labels sit mid-period. The first label moves right, more for January with its year, and
      // the last sits at i + 0.2.
      if (i == first) xt = i + (mi == 0 ? 0.8 : 0.6);
      if (i == static_cast<int>(x.Max) - 1) xt = i + 0.2;
      DrawXAxisText(text, 0, xt, NextVertAnnotationIndex);
    }
  }
}

void TGFrame::MonthPlot(const std::vector<float>& Median, const std::vector<std::vector<float>>& Bars) {
  const int NH = NumHistPoints, NO = NumOtlkPoints, NT = NumTotalPoints;
  Graph.BarWidth = 0.9;
  auto& s = Graph.Series;
  const auto put = [&](std::size_t series, int point, double xv, double yv) {
    // Writes outside the series or its points are dropped, so mismatched counts and table widths
    // cannot index past the vectors.
    if (series >= s.size() || point < 0 || static_cast<std::size_t>(point) >= s[series].X.size()) return;
    s[series].X[static_cast<std::size_t>(point)] = xv;
    s[series].Y[static_cast<std::size_t>(point)] = yv;
  };
  const auto med = [&](int i) {
    return i >= 0 && static_cast<std::size_t>(i) < Median.size() ? double{Median[static_cast<std::size_t>(i)]}
                                                                  : GraphNullValue;
  };
  const auto bar = [&](std::size_t r, int i) {
    return i >= 0 && static_cast<std::size_t>(i) < Bars[r].size() ? double{Bars[r][static_cast<std::size_t>(i)]}
                                                                   : GraphNullValue;
  };
  for (int i = 0; i < NH; ++i) put(0, i, i, hist(i));
  // Point NH of the history series takes the first median, so the history step joins the outlook.
  put(0, NH, NH, med(0));
  for (int i = 0; i < NO; ++i) put(1, i, NH + i, med(i));
  // A closing point repeats the last median so the final step has width.
  if (NO > 0) put(1, NO, NH + NO, med(NO - 1));
  for (int i = 0; i < NO; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      // Band j uses boundary j as its low series (2j+2) and boundary j+1 as its high series
      // (2j+3). Bars are centred at half points and stored at index NH + i.
      put(2 * j + 2, NH + i, NH + i + 0.5, bar(j, i));
      put(2 * j + 3, NH + i, NH + i + 0.5, bar(j + 1, i));
    }
  }
  int32_t hd = 0, m = 0, hy = 0;
  SequenceDate(hd, m, hy, HistSSeq);
  if (DoRecordLines) {
    for (int i = 0; i < NT; ++i) {
      // m is the 1-based start month, so this equals (m − 1 + i) mod 12. Example: November start,
      // i = 3 gives 1, which is February.
      const int month0 = (m + i + 11) % 12;
      put(8, i, i + 0.3, rec(data_->RecMax, month0));
      put(9, i, i + 0.3, rec(data_->RecMin, month0));
      put(10, i, i + 0.3, rec(data_->RecAvg, month0));
    }
    for (std::size_t k = 8; k < 11 && k < s.size(); ++k) s[k].PeriodOffset = 0.3;
  }

  // Annotations.
  int& K = NextGraphAnnotationIndex;
  const double Ymin = Graph.YAxis.Min, Ymax = Graph.YAxis.Max;
  const double Xmin = Graph.XAxis.Min, Xmax = Graph.XAxis.Max;
  // Line labels stand 30 % of the way across the points.
  const double labelx = std::nearbyint(NT * 0.3);
  if (islevel(DataType)) {
    const double datum = ChartDatum(Bsn);
    // The texts name the lines they stand by.
    const auto label = [&](std::string_view text, double y, double line) {
      DrawTextString(text, 0, labelx, y, K);
      Graph.Annotations.back().Role = TAnnotationRole::LineLabel;
      Graph.Annotations.back().LabelledY = line;
    };
    // The datum line spans the whole x axis, and its label is lifted 0.3 % of the axis span.
    DrawAnnotationLine(PI.ColorCD, TChartLine::ThinSolid, Xmin, Xmax, datum, datum, K);
    label("|lChart Datum", datum + 0.003 * (Ymax - Ymin), datum);
    if (sametextnocase(Bsn, "SUP")) {
      DrawAnnotationLine(PI.ColorReg, TChartLine::ThinSolid, Xmin, Xmax, SupUpperRegLimit, SupUpperRegLimit, K);
      DrawAnnotationLine(PI.ColorReg, TChartLine::ThinSolid, Xmin, Xmax, SupLowerRegLimit, SupLowerRegLimit, K);
      label("|lUpper Regulation Limit", 183.87f, SupUpperRegLimit);
      label("|lLower Regulation Limit", 182.69f, SupLowerRegLimit);
    }
  }
  // The forecast-start line is a two-point polyline running from the axis bottom to its top.
  add({FcstStartDateLinePos, Ymin, TAnnotationKind::PolyStart, TChartLine::MediumSolid, PI.ColorFSD, ""}, K);
  add({FcstStartDateLinePos, Ymax, TAnnotationKind::PolyEnd, TChartLine::MediumSolid, PI.ColorFSD, ""}, K);
  // Part labels sit 6 % below the top, centred over the history and outlook spans.
  const double labely = Ymax - 0.06 * (Ymax - Ymin);
  DrawTextString("|c" + histlabel(DataType, Bsn, false), 0, NH * 0.5, labely, K);
  DrawTextString("|cOutlook", 0, NH + NO * 0.5, labely, K);

  // Size first, then position, then the box: the search and the layout both read the size.
  CalcLegendBoxSize();
  double XLeft = 0, YTop = 0;
  FindOptimalLegendPosition2(XLeft, YTop);
  BuildLegendBox3(K, XLeft, YTop);
}

// ---- Legend ---------------------------------------------------------------------------------

void TGFrame::CalcLegendBoxSize() {
  // With three outlooks the box is 19 % of the x span wide and 37 % of the y span high.
  const double XR = Graph.XAxis.Max - Graph.XAxis.Min;
  const double YR = Graph.YAxis.Max - Graph.YAxis.Min;
  LegBoxXSize = 0.19 * XR;
  LegBoxYSize = 0.07 * YR + NumOutlooksToDraw * 0.05 * YR + 0.15 * YR;
}

// Scores how much history, and monthly record data, a box with lower-left corner (XL, YL) would
// cover; lower is better. The weight W grows from 1 at the first point to just under 3 at the
// last. Both ends of each step's flat segment cost 2W when inside. A jump crossing the whole box
// costs 1.5W. Each record value inside costs 0.2W, as does each record span crossing the top or
// bottom edge. With fewer than two history points the score is 0.
double TGFrame::LegendBoxScore(double XL, double YL) const {
  const int NH = NumHistPoints;
  const double XH = XL + LegBoxXSize, YH = YL + LegBoxYSize;
  const auto inside = [&](double x, double y) { return XL <= x && x <= XH && YL <= y && y <= YH; };
  int32_t hd = 0, m = 0, hy = 0;
  SequenceDate(hd, m, hy, HistSSeq);
  double score = 0;
  for (int I = 0; I <= NH - 2; ++I) {
    const double W = 1.0 + 2.0 * I / NH;
    const double Y0 = hist(I), Y1 = hist(I + 1);
    if (inside(I, Y0)) score += 2 * W;
    if (inside(I + 1, Y0)) score += 2 * W;
    if (XL <= I + 1 && I + 1 <= XH) {
      if (Y0 < YL && Y1 > YH) score += 1.5 * W;
      if (Y1 < YL && Y0 > YH) score += 1.5 * W;
    }
    if (TimeStep == TDataInterval::monthly && DoRecordLines && XL <= I + 0.2 && I + 0.2 <= XH) {
      const int j = (m + I - 1) % 12;
      const double Lo = rec(data_->RecMin, j), Hi = rec(data_->RecMax, j), Av = rec(data_->RecAvg, j);
      for (double v : {Lo, Hi, Av}) {
        if (YL <= v && v <= YH) score += 0.2 * W;
      }
      if (Lo < YL && Hi > YL) score += 0.2 * W;
      if (Lo < YH && Hi > YH) score += 0.2 * W;
    }
  }
  return score;
}

// Searches an NH × 12 grid over the history x span. Heights run from the axis bottom to 90 % of
// the axis, inset 3 %. The score is scaled by 1.2 × (IX + 1), and a strict comparison keeps the
// first best. When every score is 0, the first corner at IX = 0, IY = 0 wins. Without history the
// inset corner is used.
void TGFrame::FindOptimalLegendPosition2(double& XLeft, double& YTop) const {
  const int NH = NumHistPoints;
  const double HXMin = Graph.XAxis.Min, HXMax = NH;
  const double HYMin = Graph.YAxis.Min;
  const double HYMax = Graph.YAxis.Max - 0.1 * (Graph.YAxis.Max - Graph.YAxis.Min);
  const double HXRange = HXMax - HXMin, HYRange = HYMax - HYMin;
  const double XMinU = HXMin + 0.03 * HXRange, YMinU = HYMin + 0.03 * HYRange;
  XLeft = XMinU;
  YTop = YMinU + LegBoxYSize;
  if (NH < 1) return;
  const double XStepSize = (HXRange - LegBoxXSize) / NH;
  const double YStepSize = (HYRange - LegBoxYSize) / 12;
  double best = 9.9e9;
  for (int IX = 0; IX < NH; ++IX) {
    for (int IY = 0; IY < 12; ++IY) {
      const double XL = XMinU + IX * XStepSize, YL = YMinU + IY * YStepSize;
      // Further right costs more: the legend prefers the left.
      const double score = LegendBoxScore(XL, YL) * 1.2 * (IX + 1);
      if (score < best) {
        best = score;
        XLeft = XL;
        YTop = YL + LegBoxYSize;
      }
    }
  }
}

// Takes the box's top-left corner from FindOptimalLegendPosition2 and the sizes from
// CalcLegendBoxSize. The entries are laid out as fractions of the box.
void TGFrame::BuildLegendBox3(int& NGAI, double XLeft, double YTop) {
  const double W = LegBoxXSize, H = LegBoxYSize, L = XLeft, T = YTop, B = T - H;
  Graph.Legend = TLegendBox{L, T, W, H, DoRecordLines};
  // The entries that show a series as it is drawn.
  const auto sample = [this](TAnnotationRole r, auto draw) {
    role_ = r;
    draw();
    role_ = TAnnotationRole::Plain;
  };
  // The background is a filled rectangle with an outline.
  DrawFilledRectangle(PI.ColorBG, NGAI, L, L + W, B, T);
  const double X0 = L + 0.05 * W, X1 = X0 + 0.1 * W;
  const double Bb = B + 0.2 * H;
  // E is the height of one outlook bar in the legend.
  const double E = 0.65 * H / NumOutlooksToDraw;
  const auto prob = [&](int i) {
    return std::to_string(i >= 0 && static_cast<std::size_t>(i) < OtlkBarProbs.size()
                              ? OtlkBarProbs[static_cast<std::size_t>(i)]
                              : 0) +
           "%";
  };
  for (int i = 0; i < NumOutlooksToDraw; ++i) {
    // Gives colour indices 1, 2, 1 for three outlooks, matching the band series.
    const int j = i <= NumOutlooksToDraw / 2 ? i + 1 : NumOutlooksToDraw - i;
    DrawFilledRectangle(PI.ColorOtlk[j], NGAI, X0, X1, Bb + i * E, Bb + (i + 1) * E);
    // Each bar's lower edge shows its probability, and the top bar also shows the next one: four
    // labels for three bars.
    DrawTextString(prob(i), 0, X1 + 0.1 * W, Bb + i * E, NGAI);
    if (i == NumOutlooksToDraw - 1) DrawTextString(prob(i + 1), 0, X1 + 0.1 * W, Bb + (i + 1) * E, NGAI);
  }
  // The median sample sits at the middle of the second bar.
  const double ym = Bb + 1.5 * E;
  sample(TAnnotationRole::MedianSample,
         [&] { DrawAnnotationLine(PI.Color50P, TChartLine::MediumSolid, X0, X1, ym, ym, NGAI); });
  DrawTextString("50%", 0, X1 + 0.1 * W, ym, NGAI);
  DrawTextString("Outlooks", 0, L + 0.22 * W, T - 0.06 * H, NGAI);
  if (DoRecordLines) {
    const double Y0 = Bb, Y1 = Bb + 0.65 * H, Ym = (Y0 + Y1) / 2;
    sample(TAnnotationRole::RecordRangeSample,
           [&] { DrawFilledRegion(PI.ColorRec, NGAI, L + 0.55 * W, L + 0.6 * W, Y0, Y1); });
    DrawTextString("min", 0, L + 0.8 * W, Y0 + 0.05 * H, NGAI);
    DrawTextString("max", 0, L + 0.8 * W, Y1 - 0.05 * H, NGAI);
    sample(TAnnotationRole::RecordMeanSample, [&] {
      DrawFilledRegion(PI.ColorRec, NGAI, L + 0.55 * W, L + 0.65 * W, Ym - 0.015 * H, Ym + 0.015 * H);
    });
    DrawTextString("mean", 0, L + 0.8 * W, Ym, NGAI);
    DrawTextString("Records", 0, L + 0.72 * W, T - 0.06 * H, NGAI);
  }
  const double yh = B + 0.09 * H;
  sample(TAnnotationRole::HistorySample, [&] {
    DrawAnnotationLine(PI.ColorHist, MyPlotLineTypeToAnnotationLineType(PI.LineStyleHist), L + 0.1 * W,
                       L + 0.35 * W, yh, yh, NGAI);
  });
  // Passes true, so an MHU inflow legend reads Observed.
  DrawTextString(histlabel(DataType, Bsn, true), 0, L + 0.65 * W, yh, NGAI);
}

// Gives the x span and height of a series' legend sample. It assumes three outlooks, so it must
// change together with BuildLegendBox3. Any other series collapses to the box's bottom-left
// corner.
TLegendPlace LegendSamplePlace(const TLegendBox& Box, int Series) {
  // As BuildLegendBox3 lays the box out, with three bars.
  const double W = Box.Width, H = Box.Height, L = Box.Left, B = Box.Top - H;
  const double Bb = B + 0.2 * H, E = 0.65 * H / 3;
  const double Y0 = Bb, Y1 = Bb + 0.65 * H;
  switch (Series) {
    case 0: return {L + 0.1 * W, L + 0.35 * W, B + 0.09 * H};
    case 1: return {L + 0.05 * W, L + 0.05 * W + 0.1 * W, Bb + 1.5 * E};
    case 8: return {L + 0.48 * W, L + 0.64 * W, Y1 - 0.05 * H};
    case 9: return {L + 0.48 * W, L + 0.64 * W, Y0 + 0.05 * H};
    case 10: return {L + 0.48 * W, L + 0.64 * W, (Y0 + Y1) / 2};
    default: return {L, L, B};
  }
}

// ---- Annotation primitives ---------------------------------------------------------------------

void TGFrame::add(TGraphAnnotation a, int& K) {
  // Only a Plain role takes role_, so explicit roles such as XTick and LineLabel stay as they are.
  if (a.Role == TAnnotationRole::Plain) a.Role = role_;
  Graph.Annotations.push_back(std::move(a));
  ++K;
}

void TGFrame::DrawAnnotationLine(TColor RColor, TChartLine LineType, double X1, double X2, double Y1, double Y2,
                                 int& K) {
  // A null height draws nothing and leaves K unchanged.
  if (Y1 == GraphNullValue || Y2 == GraphNullValue) return;
  // Three entries: a start, a continuation, and a symbol-less end marker at the second point.
  add({X1, Y1, TAnnotationKind::LineStart, LineType, RColor, ""}, K);
  add({X2, Y2, TAnnotationKind::LineContinue, LineType, RColor, ""}, K);
  add({X2, Y2, TAnnotationKind::NoSymbol, TChartLine::ThinSolid, RColor, ""}, K);
}

void TGFrame::DrawRectangle(TColor RColor, int& K, double Xlo, double Xhi, double Ylo, double Yhi) {
  // The corner entries carry colour 0, and only the closing entry carries RColor.
  if (Ylo == GraphNullValue || Yhi == GraphNullValue) return;
  add({Xlo, Yhi, TAnnotationKind::RectTopLeft, TChartLine::ThinSolid, 0, ""}, K);
  add({Xhi, Ylo, TAnnotationKind::RectBottomRight, TChartLine::ThinSolid, 0, ""}, K);
  add({Xlo, Yhi, TAnnotationKind::RectThin, TChartLine::ThinSolid, RColor, ""}, K);
}

void TGFrame::DrawFilledRegion(TColor RColor, int& K, double Xlo, double Xhi, double Ylo, double Yhi) {
  add({Xlo, Yhi, TAnnotationKind::RectTopLeft, TChartLine::ThinSolid, RColor, ""}, K);
  add({Xhi, Ylo, TAnnotationKind::RectBottomRight, TChartLine::ThinSolid, RColor, ""}, K);
  add({Xlo, Yhi, TAnnotationKind::RectFilled, TChartLine::ThinSolid, RColor, ""}, K);
}

void TGFrame::DrawFilledRectangle(TColor RColor, int& K, double Xlo, double Xhi, double Ylo, double Yhi) {
  DrawFilledRegion(RColor, K, Xlo, Xhi, Ylo, Yhi);
  DrawRectangle(0, K, Xlo, Xhi, Ylo, Yhi);
}

void TGFrame::DrawTextString(std::string_view TxtStr, TColor RColor, double XT, double YT, int& K) {
  while (!TxtStr.empty() && TxtStr.front() == ' ') TxtStr.remove_prefix(1);
  while (!TxtStr.empty() && TxtStr.back() == ' ') TxtStr.remove_suffix(1);
  // Only spaces are trimmed from the ends.
  add({XT, YT, TAnnotationKind::NoSymbol, TChartLine::ThinSolid, RColor, std::string(TxtStr)}, K);
}

void TGFrame::DrawXAxisText(std::string_view TxtStr, TColor RColor, double XT, int& K) {
  // Axis texts go to the separate vertical list. K still counts them.
  Graph.VertAnnotations.push_back({XT, RColor, std::string(TxtStr)});
  ++K;
}

}  // namespace tarv
