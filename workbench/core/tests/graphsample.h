// A monthly outlook graph of Lake Superior runoff built by the graph frame,
// shared by the tests of the drawing and of the metafile writer: 18 history
// months from January 2014, 12 outlook months from July 2015, bands from
// quantile rows 10 + 5 r, record limits 5..95 with mean 50 (or none), on
// the configuration's white desk.
#pragma once

#include <string>
#include <vector>

#include "tarv/plots/graphframe.h"
#include "testsupport/dates.h"

namespace graphsample {

struct SampleGraph {
  tarv::TPlotData data;
  tarv::TGFrame frame{"/nowhere/", [](const std::string&, std::string&) { return false; }};

  explicit SampleGraph(bool records = true) {
    data.AllocateSlot(0);
    data.HData[0].SetSize(18);
    for (int i = 0; i < 18; ++i) data.HData[0].Put(i, 20.0f + static_cast<float>((i * 7) % 30));
    data.OData[0].SetSize(9, 12);
    for (int r = 0; r < 9; ++r) {
      for (int c = 0; c < 12; ++c) data.OData[0].Put(r, c, 10.0f + 5.0f * static_cast<float>(r));
    }
    const std::vector<int32_t> pct{5, 10, 20, 30, 50, 70, 80, 90, 95};
    data.OtlkProbValues.SetSize(9);
    for (int i = 0; i < 9; ++i) data.OtlkProbValues.Put(i, pct[static_cast<std::size_t>(i)]);
    data.NumOtlkProbValues = 9;
    if (records) {
      data.RecMax[0].Fill(95.0f);
      data.RecMin[0].Fill(5.0f);
      data.RecAvg[0].Fill(50.0f);
    }
    frame.PI.ColorDesk = 0xFFFFFF;  // the configuration's default desk
    using testsupport::seq;
    frame.MakePlot(data, tarv::TDataType::runoff_lake, tarv::TDataInterval::monthly, 0, "SUP", seq(1, 1, 2014),
                   seq(1, 7, 2015), seq(30, 6, 2016));
  }
  SampleGraph(const SampleGraph&) = delete;
  SampleGraph& operator=(const SampleGraph&) = delete;

  const tarv::TGraphDescription& graph() const { return frame.Graph; }
};

}  // namespace graphsample
