# A run of two chambers read back: the chamber column in the data frames
# (legislators.csv's own with --columns extended, else members.csv's), the
# summary and the dot plot of one chamber.
two_chamber_run <- function(dir, extended) {
  file.copy(list.files(dirname(example_tables()), pattern = "\\.DAT$", full.names = TRUE), dir)
  bin <- kestal_path()
  system2(bin, c("run", dir, "--quiet"), stdout = FALSE, stderr = FALSE)
  leg <- utils::read.csv(file.path(dir, "legislators.csv"), stringsAsFactors = FALSE, na.strings = "NA")
  ids <- sort(unique(leg$id))
  of_id <- setNames(ifelse(seq_along(ids) %% 2 == 1, "House", "Senate"), ids)
  last <- max(leg$congress)
  both <- leg$id[leg$congress == last & of_id[as.character(leg$id)] == "House"][1]
  ch <- of_id[as.character(leg$id)]
  ch[leg$id == both & leg$congress == last] <- "House;Senate"
  members <- data.frame(congress = leg$congress, id = leg$id, name = leg$name, state_abbrev = NA,
                        party = leg$party, party_name = leg$party_name, chamber = unname(ch))
  utils::write.csv(members, file.path(dir, "members.csv"), row.names = FALSE, na = "NA")
  system2(bin, c("run", dir, "--quiet", if (extended) c("--columns", "extended")), stdout = FALSE,
          stderr = FALSE)
  list(both = both, last = last)
}

test_that("a run of two chambers: the chamber column, summary(chamber =), plot(chamber =)", {
  skip_without_kestal()
  for (extended in c(TRUE, FALSE)) {
    dir <- tempfile("kestal-chambers")
    dir.create(dir)
    tc <- two_chamber_run(dir, extended)
    fit <- kestal_read(dir)
    leg <- fit$legislators
    expect_true("chamber" %in% names(leg))
    expect_setequal(unique(leg$chamber), c("House", "Senate", "House;Senate"))
    expect_true("chamber" %in% names(fit$paths))
    s <- summary(fit, chamber = "Senate")
    senate <- leg[grepl("Senate", leg$chamber), ]
    m <- s$party_medians
    expect_equal(nrow(m), nrow(unique(senate[c("congress", "party")])))
    for (k in seq_len(nrow(m))) {
      rows <- senate$dim1[senate$congress == m$congress[k] & senate$party == m$party[k]]
      expect_equal(m$dim1[k], stats::median(rows), tolerance = 1e-12)
      expect_equal(m$members[k], length(rows))
    }
    png(file.path(dir, "dots.png"))
    expect_silent(plot(fit, type = "dots", chamber = "Senate"))
    dev.off()
    unlink(dir, recursive = TRUE)
  }
  one <- tempfile("kestal-one")
  dir.create(one)
  file.copy(list.files(dirname(example_tables()), pattern = "\\.DAT$", full.names = TRUE), one)
  system2(kestal_path(), c("run", one, "--quiet"), stdout = FALSE, stderr = FALSE)
  expect_error(summary(kestal_read(one), chamber = "Senate"), "the run has no chambers")
  unlink(one, recursive = TRUE)
})
