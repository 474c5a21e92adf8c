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
  fit <- kestal_fit(members = m, votes = v, quiet = TRUE)

  cli <- tempfile("cli")
  cli_run(c("import", "--members", file.path(ex, "members.csv"), "--votes",
            file.path(ex, "votes.csv.gz"), "--out", cli))
  cli_run(c("run", cli, "--quiet"))
  for (f in result_files) {
    expect_identical(readLines(file.path(fit$dir, f)), readLines(file.path(cli, f)), info = f)
  }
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
  pdf(NULL)
  on.exit(dev.off(), add = TRUE)
  expect_silent(plot(fit))
  expect_silent(plot(fit, type = "dots", dim = 2))
})

test_that("progress passes through unless quiet", {
  skip_without_kestal()
  ex <- example_tables()
  args <- list(members = file.path(ex, "members.csv"), votes = file.path(ex, "votes.csv.gz"),
               dims = 1, degree = 0, passes = 1)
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
  fit <- kestal_fit(rollcall = s109, congress = 109, dims = 1, degree = 0, quiet = TRUE)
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

  # The same votes as a matrix with pscl's column names give the same run.
  x <- data.frame(icpsr = ld$icpsrLegis, name = rownames(s109$votes),
                  party_code = ld$partyCode, state_icpsr = ld$icpsrState,
                  district_code = ld$cd, state_abbrev = ld$state, s109$votes,
                  check.names = FALSE)
  again <- kestal_fit(matrix = x, congress = 109, dims = 1, degree = 0, quiet = TRUE)
  expect_identical(readLines(file.path(again$dir, "legislators.csv")),
                   readLines(file.path(fit$dir, "legislators.csv")))
})

test_that("a bootstrap adds bootstrap.csv to the fit", {
  skip_without_bootstrap()
  ex <- example_tables()
  fit <- kestal_fit(members = file.path(ex, "members.csv"),
                    votes = file.path(ex, "votes.csv.gz"), dims = 1, degree = 0,
                    passes = 1, quiet = TRUE)
  boot <- kestal_bootstrap(fit, replicates = 2, seed = 1, quiet = TRUE)
  expect_equal(nrow(boot$bootstrap), nrow(fit$legislators))
  expect_true(all(c("dim1_lo", "dim1_hi") %in% names(boot$bootstrap)))
  pdf(NULL)
  on.exit(dev.off(), add = TRUE)
  expect_silent(plot(boot))
})
