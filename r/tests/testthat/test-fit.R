# Runs of the program on the shipped example and on pscl's s109.

cli_run <- function(args) {
  status <- system2(kestal_path(), args, stdout = FALSE, stderr = FALSE)
  expect_equal(status, 0L)
}

result_files <- c("legislators.csv", "paths.csv", "rollcalls.csv", "fit.csv")

test_that("a fit from the example tables returns the command line's results", {
  skip_without_kestal()
  ex <- example_tables()
  m <- read.csv(file.path(ex, "members.csv"), encoding = "UTF-8")
  v <- read.csv(gzfile(file.path(ex, "votes.csv.gz")))
  fit <- kestal_fit(members = m, votes = v, quiet = TRUE, converge = FALSE)

  cli <- tempfile("cli")
  cli_run(c("import", "--members", file.path(ex, "members.csv"), "--votes",
            file.path(ex, "votes.csv.gz"), "--out", cli))
  cli_run(c("run", cli, "--quiet", "--columns", "extended"))
  for (f in result_files) {
    expect_identical(readLines(file.path(fit$dir, f)), readLines(file.path(cli, f)), info = f)
  }
  # The extended columns, typed as the program's schema declares them.
  expect_true(is.integer(fit$legislators$degree) && is.integer(fit$legislators$at_bound))
  expect_true(all(fit$legislators$at_bound %in% 0:1))
  expect_true(is.character(fit$legislators$chamber) && all(is.na(fit$legislators$chamber)))
  expect_true(is.integer(fit$rollcalls$estimated) && is.numeric(fit$rollcalls$spread1))
  expect_identical(fit$legislators$degree,
                   fit$paths$degree[match(fit$legislators$id, fit$paths$id)])
  expect_identical(fit$legislators, kestal_read(cli)$legislators)
  # The positions are the file's values, unchanged.
  text <- read.csv(file.path(cli, "legislators.csv"), colClasses = "character")
  expect_identical(fit$legislators$dim2, as.numeric(text$dim2))
  expect_true(is.character(fit$legislators$name))
  expect_equal(fit$status, 0L)
  expect_match(fit$console, "LNL")

  again <- kestal_read(fit$dir)
  for (k in c("legislators", "paths", "rollcalls", "fit")) expect_identical(again[[k]], fit[[k]])
  expect_equal(dim(coef(fit)), c(nrow(fit$legislators), 2L))
  expect_identical(as.data.frame(fit, what = "rollcalls"), fit$rollcalls)
  s <- summary(fit)
  expect_equal(s$fit$pass, 1:3)
  # The program's summary table and the medians of the positions agree.
  if (!is.null(s$program)) {
    cols <- c("congress", "party", "members", "dim1", "dim2")
    expect_equal(s$party_medians[cols], kestal:::party_medians(fit$legislators)[cols],
                 tolerance = 1e-7)
  }
  pdf(NULL)
  on.exit(dev.off(), add = TRUE)
  expect_silent(plot(fit))
  expect_silent(plot(fit, type = "dots", dim = 2))
  # At 480 x 480 pixels too, and the device's settings are given back.
  png(tmp <- tempfile(fileext = ".png"), 480, 480)
  mar <- par("mar")
  expect_silent(plot(fit))
  expect_equal(par("mar"), mar)
  expect_silent(plot(fit, type = "dots"))
  dev.off()
  expect_gt(file.size(tmp), 1000)
})

test_that("the schema the program prints types the columns and lists the result files", {
  skip_without_kestal()
  leg <- kestal:::schema_columns("legislators.csv")
  expect_identical(leg$type[match(c("name", "dim1", "se1", "votes", "at_bound"), leg$name)],
                   c("text", "real", "double", "integer", "flag"))
  expect_identical(leg$set[match(c("dim1", "degree", "chamber"), leg$name)],
                   c("standard", "extended", "extended"))
  # Every bootstrap file is a result an import into the directory refuses to overwrite.
  expect_true(all(c("bootstrap_weights.csv", "bootstrap_parties.csv", "bootstrap_convergence.csv")
                  %in% kestal:::earlier_results()))
  expect_equal(kestal:::schema_rule("se_multiplier", NA), 1.96)
  # The standard columns on request: the files of a run without --columns.
  ex <- example_tables()
  m <- read.csv(file.path(ex, "members.csv"), encoding = "UTF-8")
  v <- read.csv(gzfile(file.path(ex, "votes.csv.gz")))
  fit <- kestal_fit(members = m, votes = v, quiet = TRUE, converge = FALSE, columns = "standard")
  expect_false(any(c("degree", "at_bound", "chamber") %in% names(fit$legislators)))
  expect_null(fit$run$columns)
})

test_that("the chamber is in the titles of plot() when the run names it", {
  expect_identical(kestal:::with_chamber("Senate", "Time paths, dimension 1"),
                   "Senate: time paths, dimension 1")
  expect_identical(kestal:::with_chamber("House", "Congress 108 by dimension 1"),
                   "House, congress 108 by dimension 1")
  expect_identical(kestal:::with_chamber(NA_character_, "Time paths, dimension 1"),
                   "Time paths, dimension 1")
  dir <- tempfile("chamber")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE), add = TRUE)
  ctl <- c(rep("X", 7), "U.S. SENATE 101-108", "x", "x")
  for (title in list(c("U.S. SENATE 101-108", "Senate"), c("HOUSE AND SENATE", NA),
                     c("THE HOUSEHOLD", NA), c("house 100", "House"))) {
    ctl[8] <- title[1]
    writeLines(ctl, file.path(dir, "KESTALSTART.DAT"))
    expect_identical(kestal:::run_chamber(dir, data.frame(id = 1)), title[2], info = title[1])
  }
  # The legislators' own chamber column first.
  expect_identical(kestal:::run_chamber(dir, data.frame(chamber = c("Senate", NA))), "Senate")
})

test_that("plot() takes the program's palette and shows only the names that fit", {
  skip_without_kestal()
  # The colours of the figures and the report, from `kestal palette`.
  expect_identical(kestal:::party_colours(c(328, 100, 200, 100)),
                   c("100" = "#0072B2", "200" = "#D55E00", "328" = "#009E73"))
  # Labels at least a gap apart, the most wanted first.
  expect_identical(kestal:::fitting_labels(c(0, 0.5, 1, 3), 1), c(TRUE, FALSE, TRUE, TRUE))
  expect_identical(kestal:::fitting_labels(c(0, 0.5, 1, 3), 1, c(2, 1, 3, 4)),
                   c(FALSE, TRUE, FALSE, TRUE))
  # Whole congresses on the time axis, none outside the data.
  expect_equal(kestal:::whole_ticks(100, 108), c(100, 102, 104, 106, 108))
  expect_equal(kestal:::whole_ticks(101, 102), c(101, 102))
  expect_true(all(kestal:::spread_order(9) %in% 1:9) && length(kestal:::spread_order(9)) == 9L)
})

test_that("progress passes through unless quiet", {
  skip_without_kestal()
  ex <- example_tables()
  args <- list(members = file.path(ex, "members.csv"), votes = file.path(ex, "votes.csv.gz"),
               dims = 1, degree = 0, passes = 1, converge = FALSE)
  loud <- capture.output(invisible(do.call(kestal_fit, args)), type = "message")
  expect_true(any(grepl("^pass 1/1", loud)))
  quiet <- capture.output(invisible(do.call(kestal_fit, c(args, quiet = TRUE))), type = "message")
  expect_equal(quiet, character())
})

test_that("a failure of the program is an R error carrying its message", {
  skip_without_kestal()
  ex <- example_tables()
  m <- read.csv(file.path(ex, "members.csv"), encoding = "UTF-8")
  v <- read.csv(gzfile(file.path(ex, "votes.csv.gz")))
  bad_code <- v
  house <- which(v$chamber == "House")[1]
  bad_code$cast_code[house] <- 11L
  cases <- list(
    list(members = m[names(m) != "congress"], votes = v,
         want = "members.csv, line 1: the header has no column \"congress\""),
    list(members = m, votes = v[names(v) != "congress"],
         want = "votes.csv, line 1: the header has no column \"congress\""),
    list(members = m, votes = bad_code, want = paste0("votes.csv, line ", house + 1L, ".*11")))
  for (case in cases) {
    err <- tryCatch(kestal_fit(members = case$members, votes = case$votes, quiet = TRUE),
                    error = identity)
    expect_s3_class(err, "kestal_error")
    expect_match(conditionMessage(err), case$want)
    expect_equal(err$status, 2)
  }
  expect_error(kestal_fit(members = m, quiet = TRUE), "both")
  expect_error(kestal_read(tempdir()), "no legislators.csv")
})

test_that("pscl's s109 in one dimension separates the parties", {
  skip_without_kestal()
  skip_if_not_installed("pscl")
  data("s109", package = "pscl", envir = environment())
  fit <- kestal_fit(rollcall = s109, congress = 109, dims = 1, degree = 0, quiet = TRUE,
                    converge = FALSE)
  leg <- fit$legislators
  ld <- s109$legis.data
  expect_true(all(leg$id %in% ld$icpsrLegis))
  expect_equal(leg$party, ld$partyCode[match(leg$id, ld$icpsrLegis)])
  # Nearly every Democrat on one side of every Republican (Chafee and
  # Nelson cross over).
  dem <- leg$dim1[leg$party == 100]
  rep <- leg$dim1[leg$party == 200]
  ordered <- mean(outer(dem, rep, "<"))
  expect_gt(max(ordered, 1 - ordered), 0.99)
  med <- summary(fit)$party_medians
  if (!is.null(med)) {
    expect_equal(sign(med$dim1[med$party == 100]), -sign(med$dim1[med$party == 200]))
  }

  # The same votes as a matrix with pscl's column names and the names as
  # row names give the same run.
  x <- data.frame(icpsr = ld$icpsrLegis, party_code = ld$partyCode,
                  state_icpsr = ld$icpsrState, district_code = ld$cd,
                  state_abbrev = ld$state, s109$votes, check.names = FALSE,
                  row.names = rownames(s109$votes))
  again <- kestal_fit(matrix = x, congress = 109, dims = 1, degree = 0, quiet = TRUE,
                      converge = FALSE)
  expect_identical(readLines(file.path(again$dir, "legislators.csv")),
                   readLines(file.path(fit$dir, "legislators.csv")))

  # A list of rollcall objects, one per congress: roll call j of each is
  # its column j.
  halves <- lapply(list(1:300, 301:645), function(j) {
    h <- s109
    h$votes <- s109$votes[, j]
    h
  })
  two <- kestal_fit(rollcall = halves, congress = c(108, 109), dims = 1, degree = 0, quiet = TRUE,
                    converge = FALSE)
  expect_equal(unique(two$legislators$congress), c(108L, 109L))
  expect_equal(as.vector(table(two$rollcalls$congress)), c(300L, 345L))
  expect_error(kestal_fit(rollcall = halves, congress = 109), "congress number of each")
})

test_that("a bootstrap adds bootstrap.csv to the fit", {
  skip_without_bootstrap()
  ex <- example_tables()
  fit <- kestal_fit(members = file.path(ex, "members.csv"),
                    votes = file.path(ex, "votes.csv.gz"), dims = 1, degree = 0,
                    passes = 1, quiet = TRUE, converge = FALSE)
  boot <- kestal_bootstrap(fit, replicates = 2, seed = 1, quiet = TRUE)
  expect_equal(nrow(boot$bootstrap), nrow(fit$legislators))
  expect_true(all(c("dim1_lo", "dim1_hi") %in% names(boot$bootstrap)))
  # The parties' medians and their distance, with intervals.
  d <- boot$bootstrap_parties[boot$bootstrap_parties$statistic == "distance_dim1", ]
  expect_equal(nrow(d), length(unique(fit$legislators$congress)))
  expect_true(all(d$lo <= d$hi))
  pdf(NULL)
  on.exit(dev.off(), add = TRUE)
  expect_silent(plot(boot))
})

test_that("kestal_read takes full names from members.csv and the verdict from run.json", {
  skip_without_kestal()
  ex <- example_tables()
  fit <- kestal_fit(members = file.path(ex, "members.csv"),
                    votes = file.path(ex, "votes.csv.gz"), dims = 1, degree = 0,
                    passes = 1, quiet = TRUE, converge = FALSE)
  dir <- tempfile("read")
  dir.create(dir)
  file.copy(file.path(fit$dir, result_files), dir)
  leg <- fit$legislators
  # A member table as the import writes it, for two members; the others
  # keep the names of legislators.csv.
  writeLines(c("congress,id,name,state_abbrev,party,party_name",
               sprintf("%d,%d,\"%s\",XX,%d,Democrat", leg$congress[1:2], leg$id[1:2],
                       c("PERDAVALLE, Jos\u00e9 Mar\u00eda", "LONGNAME, Ann Elizabeth"),
                       leg$party[1:2])), file.path(dir, "members.csv"), useBytes = TRUE)
  writeLines(c('{"program": "kestal", "passes_run": 1, "converged": false,',
               '"started": "2026-01-02T10:00:00Z", "ended": "2026-01-02T10:01:30Z",',
               '"status": "finished", "exit_status": 0, "control": {"dimensions": 1}}'),
             file.path(dir, "run.json"))
  got <- kestal_read(dir)
  expect_equal(got$legislators$name[1:2],
               c("PERDAVALLE, Jos\u00e9 Mar\u00eda", "LONGNAME, Ann Elizabeth"))
  expect_equal(got$legislators$name[-(1:2)], leg$name[-(1:2)])
  expect_identical(got$legislators$dim1, leg$dim1)
  last <- which(got$paths$id == leg$id[1])
  expect_equal(got$paths$name[last] == "PERDAVALLE, Jos\u00e9 Mar\u00eda",
               got$paths$last_congress[last] == leg$congress[1])
  expect_identical(got$run$converged, FALSE)
  expect_equal(got$status, 0L)
  expect_equal(got$elapsed, 90)
  # Read and summarised where the program is not installed.
  old <- Sys.getenv("KESTAL_BIN")
  Sys.setenv(KESTAL_BIN = file.path(tempdir(), "no-such-kestal"))
  s <- summary(got)
  Sys.setenv(KESTAL_BIN = old)
  expect_false(s$converged)
  expect_equal(sum(s$party_medians$members), nrow(leg))
  expect_output(print(got), "converged: FALSE")

  # With bootstrap.csv the figures show its percentiles, not the standard errors.
  b <- data.frame(congress = leg$congress, id = leg$id, name = leg$name, party = leg$party,
                  dim1 = leg$dim1, dim1_sd = 0.05, dim1_lo = leg$dim1 - 0.125,
                  dim1_hi = leg$dim1 + 0.25, dim2 = NA, dim2_sd = NA, dim2_lo = NA,
                  dim2_hi = NA, replicates = 20L)
  write.csv(b, file.path(dir, "bootstrap.csv"), row.names = FALSE)
  boot <- kestal_read(dir)
  band <- kestal:::intervals(boot, boot$legislators, 1)
  expect_equal(band$label, "bootstrap 95% interval")
  expect_equal(band$lo, b$dim1_lo)
  pdf(NULL)
  expect_silent(plot(boot, type = "dots"))
  dev.off()

  # Without them: the names of legislators.csv, no verdict.
  unlink(file.path(dir, c("members.csv", "run.json", "bootstrap.csv")))
  bare <- kestal_read(dir)
  expect_identical(bare$legislators$name, leg$name)
  expect_null(bare$run)
  expect_true(is.na(bare$status))
})

test_that("without processx the program runs through system2, also in a directory with a space", {
  skip_without_kestal()
  ex <- example_tables()
  old <- options(kestal.processx = FALSE)
  on.exit(options(old))
  dir <- file.path(tempfile("with space"), "run dir")
  fit <- kestal_fit(members = file.path(ex, "members.csv"),
                    votes = file.path(ex, "votes.csv.gz"), dims = 1, degree = 0,
                    passes = 1, dir = dir, quiet = TRUE, converge = FALSE)
  expect_equal(fit$dir, normalizePath(dir))
  expect_match(fit$console, "LNL")
  # The import refuses a directory that holds a run unless forced; a
  # forced import of bad tables still leaves the run as it was.
  tables <- list(members = file.path(ex, "members.csv"), votes = file.path(ex, "votes.csv.gz"))
  again <- tryCatch(do.call(kestal_fit, c(tables, dir = dir, quiet = TRUE)), error = identity)
  expect_s3_class(again, "kestal_error")
  expect_match(conditionMessage(again), "--force")
  tables$votes <- tables$members
  err <- tryCatch(do.call(kestal_fit, c(tables, dir = dir, force = TRUE, quiet = TRUE)),
                  error = identity)
  expect_s3_class(err, "kestal_error")
  expect_match(conditionMessage(err), "members.csv, line 1: the header has no column")
  expect_identical(kestal_read(dir)$legislators, fit$legislators)
})

test_that("a run that stops with the model's message is an R error carrying it", {
  skip_without_kestal()
  ex <- example_tables()
  fit <- kestal_fit(members = file.path(ex, "members.csv"),
                    votes = file.path(ex, "votes.csv.gz"), dims = 1, degree = 0,
                    passes = 1, quiet = TRUE, converge = FALSE)
  # One digit of the roll-call vote file changed: the two vote files disagree.
  f <- file.path(fit$dir, "RCVOTES.DAT")
  rc <- readLines(f)
  substr(rc[1], 11, 11) <- if (substr(rc[1], 11, 11) == "1") "6" else "1"
  writeLines(rc, f)
  err <- tryCatch(kestal:::run_kestal(c("run", fit$dir, "--quiet"), quiet = TRUE, what = "run",
                                      record = file.path(fit$dir, "run.json")),
                  error = identity)
  expect_s3_class(err, "kestal_error")
  expect_equal(err$status, 1)
  expect_match(conditionMessage(err),
               "^kestal run failed \\(exit status 1\\):\nkestal: MISMATCH ON NON-MISSING DATA +101 +1 +1$")
  # The message is the run's record's, as the program printed it.
  expect_equal(kestal:::stop_message(file.path(fit$dir, "run.json")),
               sub("\n$", "", grep("^kestal: MISMATCH", strsplit(err$stderr, "\n")[[1]], value = TRUE)))
})
