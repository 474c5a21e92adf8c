\name{kestal_fit-methods}
\alias{print.kestal_fit}
\alias{summary.kestal_fit}
\alias{print.summary.kestal_fit}
\alias{coef.kestal_fit}
\alias{as.data.frame.kestal_fit}
\alias{plot.kestal_fit}
\title{Methods of kestal_fit objects}
\description{
\code{summary} gives the fit at the end of each pass (\file{fit.csv}), the
convergence verdict of \file{run.json} where it exists, and per congress the
party medians: the program's own table (\command{kestal summary --csv}) when
the program has that command, else the medians of the positions it returned.
\code{coef} gives the positions (or the time paths' coefficients, or the
roll calls' spreads and midpoints) as a matrix, \code{as.data.frame} one of
the tables. \code{plot} draws time paths of one dimension across congresses
with interval bands, or a dot plot of one congress with intervals (base
graphics): the bootstrap percentiles when \file{bootstrap.csv} exists, else
\eqn{\pm}{+-}1.96 standard errors where the program gives them. The
parties take the program's colours (\command{kestal palette}, the table of
its figures and report), the legend stands above the data, the time axis
marks whole congresses, and only the names that fit without overlapping are
shown.
}
\usage{
\method{print}{kestal_fit}(x, ...)
\method{summary}{kestal_fit}(object, chamber = NULL, ...)
\method{print}{summary.kestal_fit}(x, ...)
\method{coef}{kestal_fit}(object, type = c("legislators", "paths", "rollcalls"), ...)
\method{as.data.frame}{kestal_fit}(x, row.names = NULL, optional = FALSE,
  what = c("legislators", "paths", "rollcalls", "fit"), ...)
\method{plot}{kestal_fit}(x, type = NULL, ids = NULL, congress = NULL, dim = 1, chamber = NULL, ...)
}
\arguments{
\item{x, object}{a \code{kestal_fit} (or its summary).}
\item{type}{\code{coef}: which values; \code{plot}: \code{"paths"} (the
default for several congresses) or \code{"dots"}.}
\item{what}{the table returned.}
\item{row.names, optional}{unused.}
\item{ids}{members whose time paths are drawn (default: the 12 with the most
congresses).}
\item{congress}{the congress of the dot plot (default: the last).}
\item{dim}{the dimension drawn.}
\item{chamber}{in a run of more than one chamber (a \code{chamber} column in
\code{legislators}, from \file{legislators.csv} or \file{members.csv}):
\code{"House"} or \code{"Senate"}, the party medians of \code{summary} and
the dot plot of \code{plot} of that chamber alone (a member of both in a
congress counts in each); an error for a run of one chamber.}
\item{...}{passed to \code{plot} (paths, dots) or ignored.}
}
\value{
\code{summary}: an object of class \code{summary.kestal_fit} with \code{fit},
\code{converged}, \code{status}, \code{program} (the program's summary table,
\code{congress, party, party_name, members, dim1_median, dim1_sd, ...}, or
\code{NULL}) and \code{party_medians} (\code{congress, party, party_name,
members, dim1, dim2}: the program's party rows, else the medians of the
positions).
\code{coef}: a matrix, rows named \code{congress:id} (legislators),
\code{id} (paths) or \code{congress:rollcall} (roll calls).
}
