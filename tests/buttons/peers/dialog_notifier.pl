#!/usr/bin/perl
# The watched extension of a BLF button: takes the user agent's dialog
# SUBSCRIBE, accepts it and sends one NOTIFY with the given dialog-info
# document in the new dialog. Messages are built and read with Net::SIP.
#
#   dialog_notifier.pl --port LOCALPORT --body FILE
#
# Prints READY, then SUBSCRIBE <event>, NOTIFY <reply code> (or NOTIFY
# TIMEOUT) and DONE.
use strict;
use warnings;
use Getopt::Long;
use IO::Socket::INET;
use IO::Select;
use Net::SIP::Packet;
use Net::SIP::Request;
use Net::SIP::Response;

$| = 1;
my ($port, $bodyFile) = (0, '');
GetOptions('port=i' => \$port, 'body=s' => \$bodyFile) or die "bad options\n";
die "need --port and --body\n" unless $port && $bodyFile;
# A peer left behind by a crashed test must not live on.
alarm(120);

open(my $fh, '<', $bodyFile) or die "$bodyFile: $!\n";
my $body = do { local $/; <$fh> };
close $fh;

my $sock = IO::Socket::INET->new(Proto => 'udp', LocalAddr => '127.0.0.1', LocalPort => $port)
    or die "socket: $!\n";
my $select = IO::Select->new($sock);
print "READY\n";

my ($sub, $from);
while (1) {
    die "no SUBSCRIBE\n" unless $select->can_read(60);
    my $buf;
    $from = $sock->recv($buf, 65535);
    my $pkt = eval { Net::SIP::Packet->new_from_string($buf) } or next;
    next unless $pkt->is_request && $pkt->method eq 'SUBSCRIBE';
    $sub = $pkt;
    last;
}
my $event = $sub->get_header('event') // '';
print "SUBSCRIBE $event\n";

my $tag = "notifier$$";
my $to = $sub->get_header('to') . ";tag=$tag";
my $ok = $sub->create_response('200', 'OK', {
    to => $to,
    contact => "<sip:bob\@127.0.0.1:$port>",
    expires => 600,
});
$sock->send($ok->as_string, 0, $from);

my $notify = Net::SIP::Request->new('NOTIFY', ($sub->get_header('contact') =~ /<([^>]+)>/)[0], {
    via => "SIP/2.0/UDP 127.0.0.1:$port;branch=z9hG4bK-notifier-$$;rport",
    'max-forwards' => 70,
    from => $to,
    to => $sub->get_header('from'),
    'call-id' => $sub->get_header('call-id'),
    cseq => '1 NOTIFY',
    contact => "<sip:bob\@127.0.0.1:$port>",
    event => $event,
    'subscription-state' => 'active;expires=600',
    'content-type' => 'application/dialog-info+xml',
}, $body);
$sock->send($notify->as_string, 0, $from);

my $reply = 'TIMEOUT';
while ($select->can_read(5)) {
    my $buf;
    $sock->recv($buf, 65535);
    my $pkt = eval { Net::SIP::Packet->new_from_string($buf) } or next;
    next if $pkt->is_request;
    next unless ($pkt->get_header('cseq') // '') =~ /NOTIFY/;
    $reply = $pkt->code;
    last;
}
print "NOTIFY $reply\n";
print "DONE\n";
